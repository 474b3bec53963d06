/*
 * Tests the options dialog against the stored TYahooDownloadOptions. A test saves a starting model
 * under the temporary home and opens a dialog. It changes controls found by object name and ends
 * with reject() or SaveControls(). Stored() reloads the file, so checks see what was written
 * rather than the dialog's copy. OptionsForm checks that FormValuesOf/ApplyFormValues clamp to the
 * model's ranges.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

#include "gui/OptionsForm.h"
#include "gui/TfrmYahooOptions.h"
#include "settings/DownloadOptions.h"
#include "support/BoxAnswers.h"
#include "support/TestEnv.h"

namespace tessaly::test {
namespace {

using gui::TExtensionList;

class OptionsDialogTest : public TempHomeTest {
protected:
    // A fresh model read from the file; Load's result is ignored and only fields are compared.
    static TYahooDownloadOptions Stored() {
        TYahooDownloadOptions o;
        (void)o.Load();
        return o;
    }
};

TEST_F(OptionsDialogTest, OkWritesTheControlsAndCancelNothing) {
    TYahooDownloadOptions start;
    start.intThreadCount = 3;
    // A "C:" prefix marks a checked entry. The list shows "GIF" without it, and checking the item
    // saves it as "C:GIF".
    start.IncludeExtensions = {"C:JPG", "GIF"};
    start.strSaveDir = "/kept/";
    (void)start.Save();
    {
        gui::TfrmYahooOptions dialog;
        auto* threads = dialog.findChild<QSpinBox*>(QStringLiteral("txtDownloadThreads"));
        EXPECT_EQ(threads->value(), 3);
        auto* timeOut = dialog.findChild<QSpinBox*>(QStringLiteral("txtDownloadTimeOut"));
        timeOut->setValue(5);  // below the model's minimum: raised to it
        auto* include = dialog.findChild<QListWidget*>(QStringLiteral("lbIncludeExtensions"));
        ASSERT_EQ(include->count(), 2);
        EXPECT_EQ(include->item(1)->text(), "GIF");
        include->item(1)->setCheckState(Qt::Checked);
        threads->setValue(7);
        // reject() writes nothing, so the thread count stays 3 despite the 7 set before it.
        dialog.reject();
    }
    EXPECT_EQ(Stored().intThreadCount, 3);
    {
        gui::TfrmYahooOptions dialog;
        dialog.findChild<QSpinBox*>(QStringLiteral("txtDownloadTimeOut"))->setValue(5);
        dialog.findChild<QListWidget*>(QStringLiteral("lbIncludeExtensions"))
            ->item(1)
            ->setCheckState(Qt::Checked);
        auto* warc = dialog.findChild<QCheckBox*>(QStringLiteral("cbRecordWarc"));
        ASSERT_NE(warc, nullptr);
        EXPECT_FALSE(warc->isChecked());  // off until the user turns it on
        warc->setChecked(true);
        ASSERT_TRUE(dialog.SaveControls());
    }
    const TYahooDownloadOptions saved = Stored();
    EXPECT_TRUE(saved.boolRecordWarc);
    // The 5 set in the dialog is raised to 10.
    EXPECT_EQ(saved.intTimeOut, 10);
    EXPECT_EQ(saved.IncludeExtensions, (std::vector<std::string>{"C:JPG", "C:GIF"}));
    EXPECT_EQ(saved.strSaveDir, "/kept/");  // not shown by the dialog: kept
}

// A number typed outside a field's range is corrected to the nearest allowed value, also when
// Ok comes while the field still has the focus; the field shows the corrected value when the
// typing ends.
TEST_F(OptionsDialogTest, TypedNumbersAreCorrectedIntoTheirRange) {
    struct Case {
        const char* field;
        const char* typed;
        // A pointer to member, so one loop covers three different fields.
        std::int32_t TYahooDownloadOptions::*option;
        int stored;
    };
    // Values below a range rise to its low end, values above fall to its high end, and values
    // inside are kept. For example, a timeout of 5 gives 10, 500 gives 120 and 45 stays 45.
    const Case cases[] = {
        {"txtDownloadTimeOut", "5", &TYahooDownloadOptions::intTimeOut, 10},
        {"txtDownloadTimeOut", "500", &TYahooDownloadOptions::intTimeOut, 120},
        {"txtDownloadTimeOut", "45", &TYahooDownloadOptions::intTimeOut, 45},
        {"txtDownloadThreads", "0", &TYahooDownloadOptions::intThreadCount, 1},
        {"txtDownloadThreads", "12", &TYahooDownloadOptions::intThreadCount, 9},
        {"txtDownloadInterval", "3", &TYahooDownloadOptions::intDownloadDelay, 10},
        {"txtDownloadInterval", "9999", &TYahooDownloadOptions::intDownloadDelay, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " typed as " + c.typed);
        gui::TfrmYahooOptions dialog;
        auto* field = dialog.findChild<QSpinBox*>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        // Selecting all makes the typed keys replace the old value instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        // Saved while the field still holds the raw typed text, before Return.
        ASSERT_TRUE(dialog.SaveControls());
        EXPECT_EQ(Stored().*c.option, c.stored);
        QTest::keyClick(field, Qt::Key_Return);  // the typing ends
        EXPECT_EQ(field->value(), c.stored);
        EXPECT_EQ(field->cleanText().toInt(), c.stored);
    }
}

// Reset, once confirmed, sets the controls to DefaultOptionsForm without touching the file. Only
// SaveControls writes the defaults.
TEST_F(OptionsDialogTest, ResetChangesTheControlsOnly) {
    TYahooDownloadOptions start;
    start.intThreadCount = 5;
    (void)start.Save();
    gui::TfrmYahooOptions dialog;
    BoxAnswers boxes;
    boxes.Then(BoxAnswers::Ok());
    dialog.btResetClick();
    EXPECT_EQ(boxes.Last(), "confirmation: Do you really want to clear the options ?");
    EXPECT_EQ(dialog.Values(), gui::DefaultOptionsForm());
    EXPECT_EQ(Stored().intThreadCount, 5);  // Cancel now would keep the file as it was
    ASSERT_TRUE(dialog.SaveControls());
    EXPECT_EQ(Stored().intThreadCount, TYahooDownloadOptions().intThreadCount);
}

TEST_F(OptionsDialogTest, ExtensionListMessages) {
    TYahooDownloadOptions start;
    start.IncludeExtensions = {"GIF"};
    start.ExcludeExtensions = {"EXE"};
    (void)start.Save();
    gui::TfrmYahooOptions dialog;
    auto* include = dialog.findChild<QListWidget*>(QStringLiteral("lbIncludeExtensions"));
    BoxAnswers boxes;
    // "Gif" is refused as a duplicate of "GIF", so the check ignores case. The Ok answers the
    // error box.
    boxes.Then(BoxAnswers::Input("Gif")).Then(BoxAnswers::Ok());
    dialog.AddExtension(TExtensionList::Include);
    EXPECT_EQ(boxes.Last(), "Error: You already have a extension name. Please enter a new name.");
    boxes.Then(BoxAnswers::Input("  ")).Then(BoxAnswers::Ok());
    dialog.AddExtension(TExtensionList::Include);
    EXPECT_EQ(boxes.Last(), "Error: You should enter a valid name.");
    // " jpg " is trimmed, stored upper-case and added unchecked.
    boxes.Then(BoxAnswers::Input(" jpg "));
    dialog.AddExtension(TExtensionList::Include);
    ASSERT_EQ(include->count(), 2);
    EXPECT_EQ(include->item(1)->text(), "JPG");
    EXPECT_EQ(include->item(1)->checkState(), Qt::Unchecked);

    include->setCurrentRow(1);  // renaming it to the other entry's name is refused
    boxes.Then(BoxAnswers::Input("gif")).Then(BoxAnswers::Ok());
    dialog.EditExtension(TExtensionList::Include);
    EXPECT_EQ(boxes.Last(), "Error: You already have the extension. Please enter a new name.");
    // A new name is accepted and upper-cased like an added one.
    boxes.Then(BoxAnswers::Input("png"));
    dialog.EditExtension(TExtensionList::Include);
    EXPECT_EQ(include->item(1)->text(), "PNG");

    // The Cancel answers the error box, since nothing is asked before it.
    boxes.Then(BoxAnswers::Cancel());
    dialog.DeleteExtension(TExtensionList::Exclude);  // nothing selected in the exclude list
    EXPECT_EQ(boxes.Last(), "Error: Please select an extension before trying to delete.");
    dialog.findChild<QListWidget*>(QStringLiteral("lbExcludeExtensions"))->setCurrentRow(0);
    boxes.Then(BoxAnswers::Ok());
    dialog.DeleteExtension(TExtensionList::Exclude);
    EXPECT_EQ(boxes.Last(), "confirmation: Do you really want to delete the selected extension?");
    // The only exclude entry is gone, so Edit and Delete both report an empty list. `seen` keeps
    // every box text in order.
    boxes.Then(BoxAnswers::Ok()).Then(BoxAnswers::Ok());
    dialog.EditExtension(TExtensionList::Exclude);
    dialog.DeleteExtension(TExtensionList::Exclude);
    EXPECT_EQ(boxes.seen[boxes.seen.size() - 2],
              "Error: You dont have any extensions to Edit. \n\nAdd some before editing.");
    EXPECT_EQ(boxes.Last(),
              "Error: You dont have any extensions to delete. \n\nAdd some before deleting.");
    ASSERT_TRUE(dialog.SaveControls());
    // Neither include entry is checked here, so both are saved without the "C:" prefix.
    EXPECT_EQ(Stored().IncludeExtensions, (std::vector<std::string>{"GIF", "PNG"}));
}

TEST_F(OptionsDialogTest, ActivePageIsRemembered) {
    {
        gui::TfrmYahooOptions dialog;
        // A second dialog opens on the page the first one showed, even though that one was
        // rejected.
        EXPECT_EQ(dialog.ActivePage(), 0);
        dialog.ShowPage(5);
        dialog.reject();
    }
    gui::TfrmYahooOptions dialog;
    EXPECT_EQ(dialog.ActivePage(), 5);
}

TEST(OptionsForm, RangesAreTheModelsClamps) {
    // Whatever the dialog accepts, the model writes as it is: its bounds survive a round trip.
    test::EnsureQtApp();
    for (auto [low, high] : {kThreadCountRange, kTimeOutRange, kDownloadDelayRange}) {
        EXPECT_LT(low, high);
    }
    TYahooDownloadOptions o;
    gui::TOptionsFormValues v = gui::FormValuesOf(o);
    // Each value lies outside its range, so ApplyFormValues moves 0 threads and a delay of 2 up to
    // the low ends and a timeout of 500 down to the high end.
    v.threads = 0;
    v.timeOut = 500;
    v.delay = 2;
    gui::ApplyFormValues(v, o);
    EXPECT_EQ(o.intThreadCount, kThreadCountRange.low);
    EXPECT_EQ(o.intTimeOut, kTimeOutRange.high);
    EXPECT_EQ(o.intDownloadDelay, kDownloadDelayRange.low);
}

}  // namespace
}  // namespace tessaly::test
