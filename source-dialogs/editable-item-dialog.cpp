/*
 * Builds a small modal dialog around one line of text, with an optional browse button that
 * replaces the text by a picked path. The caller reads the result through EnteredText after the
 * dialog is accepted. The text is not checked here, so it may be empty.
 */
#include "editable-item-dialog.hpp"

#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "property-values.hpp"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EditableItemDialog::EditableItemDialog(QWidget *parent, const QString &text, bool browse, const QString &filter,
				       const QString &defaultPath)
    : QDialog(parent), lineEdit(new QLineEdit()), fileFilter(filter), startFolder(defaultPath)
{
	setModal(true);

	auto *topLayout = new QHBoxLayout();
	lineEdit->setText(text);
	topLayout->addWidget(lineEdit);
	topLayout->setAlignment(lineEdit, Qt::AlignVCenter);
	if (browse) {
		auto *browseButton = new QPushButton(LocaleText("Browse"));
		SetThemeID(browseButton, "settingsButtons");
		topLayout->addWidget(browseButton);
		topLayout->setAlignment(browseButton, Qt::AlignVCenter);
		connect(browseButton, &QPushButton::clicked, this, &EditableItemDialog::OnBrowse);
	}

	auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
	buttonBox->setCenterButtons(true);
	connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

	// Installing the layouts on the dialog gives it ownership of the line edit and buttons, which
	// were created without a parent.
	auto *mainLayout = new QVBoxLayout(this);
	mainLayout->addLayout(topLayout);
	mainLayout->addWidget(buttonBox);
	resize(400, 80);
}

QString EditableItemDialog::EnteredText() const
{
	return lineEdit->text();
}

void EditableItemDialog::OnBrowse()
{
	// Browsing starts in the folder of the present text: "/media/a.png" opens "/media". A relative
	// path is resolved against the current directory, and empty text falls back to startFolder.
	QString folder = QFileInfo(lineEdit->text()).absolutePath();
	if (lineEdit->text().isEmpty() || folder.isEmpty())
		folder = startFolder;

	const QString path = OpenFileDialog(MainWindowOr(this), LocaleText("Browse"), folder, fileFilter);
	// An empty path means that nothing was picked, so the typed text stays.
	if (!path.isEmpty())
		lineEdit->setText(path);
}
