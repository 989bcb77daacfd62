/*
 * Gives property view tests a view whose rows come from a builder function and whose updates land
 * in lists. Open stores the builder, creates the view and runs the event loop once; the view then
 * calls Reload for its rows and Update or VisualUpdate after edits. Find, FindAll and RowLabel
 * look into the container that the view holds at that moment, so widgets must be looked up again
 * after a rebuild.
 */
#pragma once

#include "source-dialogs/vyn-properties-view.hpp"

#include "harness/english-locale.hpp"
#include "harness/temp-root.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A view over a property set that the test builds, edited on a real source, with every call of
// the two update functions recorded.
class PropertiesViewTest : public ::testing::Test {
protected:
	struct UpdateCall {
		std::string oldJson; // empty when there were no old settings
		std::string json;
	};

	// Static, because the callbacks given to the view are static functions without a pointer to
	// the test. They outlive a single test, so SetUp empties the lists and TearDown the builder.
	static inline std::function<vyn_properties_t *()> build;
	static inline std::vector<UpdateCall> updates;
	static inline std::vector<std::string> visualUpdates;

	void SetUp() override
	{
		standin_reset();
		updates.clear();
		visualUpdates.clear();
		settings = Adopt(vyn_data_create());
		source = Adopt(vyn_source_create("color_source", "Colour", nullptr, nullptr));
	}

	void TearDown() override
	{
		// The view goes first, while its source and builder still exist. Clearing the builder also
		// drops any source that its lambda captured, before the wait for the destroy queue.
		view.reset();
		build = nullptr;
		source = nullptr;
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	static vyn_properties_t *Reload(const vyn_source_t *) { return build ? build() : vyn_properties_create(); }
	static void Update(vyn_source_t *, vyn_data_t *old, vyn_data_t *now)
	{
		updates.push_back({old ? vyn_data_get_json(old) : "", vyn_data_get_json(now)});
	}
	static void VisualUpdate(vyn_source_t *, vyn_data_t *now)
	{
		visualUpdates.emplace_back(vyn_data_get_json(now));
	}

	// Builds the view and lets its queued reload run.
	VYNPropertiesView *Open(std::function<vyn_properties_t *()> builder, int labelMinWidth = 0)
	{
		build = std::move(builder);
		view =
		    std::make_unique<VYNPropertiesView>(settings, source, Reload, Update, VisualUpdate, labelMinWidth);
		view->resize(500, 400);
		QApplication::processEvents();
		return view.get();
	}

	template <typename T> T *Find(const QString &objectName = QString()) const
	{
		return view->widget() ? view->widget()->findChild<T *>(objectName) : nullptr;
	}
	template <typename T> QList<T *> FindAll() const
	{
		return view->widget() ? view->widget()->findChildren<T *>() : QList<T *>();
	}
	// The label of the form row that holds this widget (directly or inside the row's layout).
	QLabel *RowLabel(QWidget *field) const
	{
		// Climbs from the field until a parent has a form layout with a row holding the current
		// widget. A field in a wrapper widget is thus found through the wrapper, and one in a
		// group through the group's inner form. A row without a label gives null.
		for (QWidget *w = field; w; w = w->parentWidget()) {
			auto *form =
			    w->parentWidget() ? qobject_cast<QFormLayout *>(w->parentWidget()->layout()) : nullptr;
			if (!form)
				continue;
			for (int row = 0; row < form->rowCount(); row++) {
				QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
				if (!item)
					continue;
				bool holds = item->widget() == w;
				if (QLayout *layout = item->layout())
					holds = holds || layout->indexOf(w) >= 0;
				if (holds) {
					QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
					return label ? qobject_cast<QLabel *>(label->widget()) : nullptr;
				}
			}
		}
		return nullptr;
	}
	std::string Json() const { return vyn_data_get_json(settings); }

	TempRoot root;
	// Uses root, so it must be declared after it: members are constructed in this order.
	EnglishLocale english{root.home()};
	VYNData settings;
	VYNSource source;
	std::unique_ptr<VYNPropertiesView> view;
};
