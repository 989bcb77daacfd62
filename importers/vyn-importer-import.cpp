// The import itself: each ticked row becomes a new collection file in the user's scenes folder.
#include "importers/import-busy-work.hpp"
#include "importers/importer-model.hpp"
#include "importers/importer-registry.hpp"
#include "importers/vyn-importer.hpp"
#include "shell/global-config.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/output-file-naming.hpp"

#include <util/base.h>
#include <util/platform.h>

#include <nlohmann/json.hpp>

#include <QStringList>

namespace {

// A name read from a foreign file may hold anything; the log gets it on one line.
std::string LogSafe(const std::string &text)
{
	std::string out = text;
	for (char &c : out) {
		// Without the cast, a signed char would make the bytes of non-ASCII UTF-8 negative, and
		// they would pass for control characters and be blanked.
		const auto byte = static_cast<unsigned char>(c);
		if (byte < 0x20 || byte == 0x7f)
			c = ' ';
	}
	return out;
}

const char *ImportFailureKey(int code)
{
	switch (code) {
	case ImportFileMissing:
		return "Importer.Failed.FileMissing";
	case ImportNotAccepted:
	case ImportUnknownProgram:
		return "Importer.Failed.NotAccepted";
	// Also reached with ImportSucceeded, when an importer reported success but its result is no
	// JSON object.
	default:
		return "Importer.Failed.Conversion";
	}
}

} // namespace

// Takes the ticked rows one by one; a row that fails is noted and skipped without stopping the
// rest. The failures are shown together once the dialog has closed.
void VYNImporter::importCollections()
{
	setEnabled(false);

	char folderBuffer[512];
	// A missing folder does not end the import here; it is tested per row, so each ticked row that
	// gets that far is reported.
	const bool haveFolder = GetUserConfigPath(folderBuffer, sizeof(folderBuffer), "vyn-studio/basic/scenes/") > 0;
	const std::string folder = haveFolder ? folderBuffer : "";

	QStringList notImported;
	// The log gets the cleaned path, the message box the path as it is.
	const auto fail = [&notImported](const std::string &path, const char *key) {
		blog(LOG_WARNING, "Import Scene Collection: '%s' not imported: %s", LogSafe(path).c_str(),
		     LocaleText(key).toUtf8().constData());
		notImported.append(QString::fromStdString(path) + QStringLiteral(": ") + LocaleText(key));
	};

	// The last row is the one AddImportOption fills with a new path, so it is left out: with three
	// rows, rows 0 and 1 are visited.
	for (int row = 0; row < optionsModel->rowCount() - 1; row++) {
		if (optionsModel->index(row, int(ImporterColumn::Selected)).data(Qt::CheckStateRole).toInt() == 0)
			continue;

		const std::string path =
		    optionsModel->index(row, int(ImporterColumn::Path)).data().toString().toStdString();
		std::string name = optionsModel->index(row, int(ImporterColumn::Name)).data().toString().toStdString();

		nlohmann::json collection;
		// Starts as a failure, so the row counts as imported only if the work sets a success code.
		int code = ImportUnreadable;
		RunImportWork([&] { code = ImportCollectionFile(path, name, collection); });
		if (code != ImportSucceeded || !collection.is_object()) {
			fail(path, ImportFailureKey(code));
			continue;
		}

		const auto stored = collection.find("name");
		// The name the importer stored wins over the row's. A row with an empty name can thus
		// still get one, such as an importer's default.
		if (stored != collection.end() && stored->is_string() && !stored->get<std::string>().empty())
			name = stored->get<std::string>();
		if (name.empty()) {
			fail(path, "Importer.Failed.NoName");
			continue;
		}
		// Done before a file is chosen, and written back, so that the file name and the stored
		// "name" come from the same final name.
		MakeUniqueCollectionName(name);
		collection["name"] = name;

		std::string file;
		// The order matters: `file` is filled by the second test and examined by the third.
		if (!haveFolder || !GetUnusedSceneCollectionFile(name, file) || !IsSafeConfigPathName(file.c_str())) {
			fail(path, "Importer.Failed.NoFileName");
			continue;
		}

		const std::string target = folder + file + ".json";
		const std::string text = collection.dump();
		// The name was free a moment ago; a file that appeared since is not ours to replace.
		const bool written = !os_file_exists(target.c_str()) &&
				     os_quick_write_utf8_file(target.c_str(), text.c_str(), text.size(), false);
		blog(LOG_INFO, "Import Scene Collection: %s (%s) - %s", LogSafe(name).c_str(), file.c_str(),
		     written ? "SUCCESS" : "FAILURE");
		if (!written)
			fail(path, "Importer.Failed.Write");
	}

	close();

	// The box belongs to the parent window because this dialog is already closed.
	if (!notImported.isEmpty())
		WarningBox(parentWidget(), LocaleText("Importer.Failed.Title"),
			   LocaleText("Importer.Failed.Text") + QStringLiteral("\n\n") + notImported.join('\n'));
}
