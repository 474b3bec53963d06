// Every window of the program opened in turn on a desktop with a window manager: each lies inside
// the screen's available area with its frame, dialogs open centred on their main window, the
// small progress dialog at the bottom-right corner, message boxes are wide enough for the lines
// of their texts, and the progress lists show every heading and usual value whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <functional>
#include <memory>
#include <sstream>

#include "browser/PageBrowser.h"
#include "gui/MainWindowFixture.h"
#include "gui/ProgressRowsModel.h"
#include "gui/TfrmCommonDlg.h"
#include "gui/TfrmProgress.h"
#include "gui/TfrmYahooBrowser.h"
#include "gui/TfrmYahooChooseOptions.h"
#include "gui/TfrmYahooEditMessageProp.h"
#include "gui/TfrmYahooGrabber.h"
#include "gui/TfrmYahooOptions.h"
#include "gui/TfrmYahooProfiles.h"
#include "gui/TfrmYahooProgressXX.h"
#include "gui/TfrmYahooReorder.h"
#include "gui/TfrmYahooWebUpdate.h"
#include "status/DownloadStatus.h"

namespace tessaly::test {
namespace {

std::string Describe(const QRect& r) {
    std::ostringstream s;
    s << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
    return s.str();
}

// The frame as the window system has it now.
QRect Frame(const QWidget& w) {
    return w.windowHandle() != nullptr ? w.windowHandle()->frameGeometry() : w.frameGeometry();
}

QRect Area(const QWidget& w) {
    return (w.screen() != nullptr ? w.screen() : QApplication::primaryScreen())
        ->availableGeometry();
}

// Shows the window and waits until the window manager framed it and it lies inside the area;
// false (with the window's frame) when that does not come.
::testing::AssertionResult ShownInside(QWidget& w) {
    if (!w.isVisible()) w.show();
    const bool framed = WaitFor([&] { return w.isVisible() && Frame(w) != w.geometry(); }, 10000);
    // The placement looks once more when the frame is known; its move takes a round trip.
    const bool inside = WaitFor([&] { return Area(w).contains(Frame(w)); }, 5000);
    WaitFor([] { return false; }, 100);
    if (framed && inside && Area(w).contains(Frame(w))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << w.objectName().toStdString() << (framed ? "" : " never framed") << " frame "
           << Describe(Frame(w)) << " outside the available area " << Describe(Area(w));
}

// Centred on `over` as far as the area lets it (a few pixels for the rounding of a scaled
// screen).
::testing::AssertionResult CentredOn(const QWidget& w, const QWidget* over) {
    const QRect frame = Frame(w);
    const QRect area = Area(w);
    QRect expected = frame;
    expected.moveCenter(over != nullptr ? Frame(*over).center() : area.center());
    expected.moveLeft(
        std::max(area.left(), std::min(expected.left(), area.right() - frame.width() + 1)));
    expected.moveTop(
        std::max(area.top(), std::min(expected.top(), area.bottom() - frame.height() + 1)));
    const QPoint off = frame.topLeft() - expected.topLeft();
    if (std::abs(off.x()) <= 3 && std::abs(off.y()) <= 3) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << w.objectName().toStdString() << " at " << Describe(frame)
           << ", centred it would be at " << Describe(expected)
           << (over ? " over " + Describe(Frame(*over)) : "");
}

class WindowGeometryTest : public MainWindowTest {
protected:
    gui::TfrmYahooMain& ShownMain() {
        auto& m = LoggedIn("member", {"DemoGroup", "ModelRailwaysOfEurope", "SportsFans"});
        EXPECT_TRUE(ShownInside(m));
        return m;
    }
};

TEST_F(WindowGeometryTest, TheStartBoxOpensOverTheMainWindow) {
    BoxAnswers boxes;
    gui::TfrmYahooMain main;  // with the box of every start
    bool answered = false;
    boxes.Then([&](QDialog& box) {
        EXPECT_TRUE(ShownInside(main));
        EXPECT_TRUE(ShownInside(box));
        EXPECT_TRUE(CentredOn(box, &main));
        BoxAnswers::Click(box, "btCenterOk");
        answered = true;
    });
    main.show();
    EXPECT_TRUE(WaitFor([&] { return answered; }, 30000)) << "the start box never came";
    ASSERT_EQ(boxes.seen.size(), 1u);
}

// The boxes' texts carry line breaks of their own: each line fits in the box whole, so that the
// text breaks where it says and nowhere else.
TEST_F(WindowGeometryTest, MessageBoxesFitTheLinesOfTheirTexts) {
    auto& m = ShownMain();
    const std::string texts[] = {
        "It seems you have problem login to yahoo.\r\n\r\nNormally everyone can use this program "
        "without any problem,\r\nif you have any problem, then it should be something very "
        "\r\nunique to your system.\r\n\r\nPlease send an email to support@example.com for "
        "support.\r\n\r\nHope we can help you download all the files from yahoo groups.",
        "No groups found. if you think you have registered groups, please try \r\nlogout and "
        "login again.\r\n\r\nOtherwise, please click the + button to add your group of "
        "\r\nchoice.\r\n\r\nif you are getting problems, please send a mail to "
        "\r\nsupport@example.com for help.",
        "Downloading is in progress.Do you want to stop it ?",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        gui::TfrmCommonDlg box(&m);
        box.ShowMessagePage(text, TMessageKind::Information, false);
        ASSERT_TRUE(ShownInside(box));
        EXPECT_TRUE(CentredOn(box, &m));
        auto* label = box.findChild<QLabel*>(QStringLiteral("lbMessage"));
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        for (const QString& line : gui::BoxText(text).split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                << line.toStdString();
        box.hide();
    }
    gui::TfrmCommonDlg login(&m);
    login.ShowPasswordPage("Yahoo Login.", "member", false, "");
    EXPECT_TRUE(ShownInside(login));
    EXPECT_TRUE(CentredOn(login, &m));
    login.hide();
    gui::TfrmCommonDlg input(&m);
    input.ShowInputPage("Find a Group name", "Enter a Group name (partial)", "");
    EXPECT_TRUE(ShownInside(input));
    EXPECT_TRUE(CentredOn(input, &m));
}

// Every dialog opens centred on the main window, inside the area; Escape closes it and the
// dialogs that confirm something do it with Enter.
TEST_F(WindowGeometryTest, DialogsOpenCentredOnTheMainWindowAndAnswerTheKeyboard) {
    auto& m = ShownMain();
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* defaultButton;  // nullptr: no button answers Enter
    };
    const Case cases[] = {
        {"options", [&] { return std::make_unique<gui::TfrmYahooOptions>(&m); }, "btOk"},
        {"chooser",
         [&] {
             auto c = std::make_unique<gui::TfrmYahooChooseOptions>(
                 &m,
                 std::vector<gui::TTreeEntry>{{"<member>", false, false},
                                              {"DemoGroup", true, false}},
                 1);
             c->txtDir->setText(
                 QStringLiteral("/home/member/Documents/Yahoo Groups Files/Archive of 2008/"
                                "Model railways of Europe and elsewhere/"));
             return c;
         },
         "btStart"},
        {"order",
         [&] {
             return std::make_unique<gui::TfrmYahooReorder>(
                 &m, std::vector<std::string>{"DemoGroup", "SportsFans"}, true, "member");
         },
         "Ok"},
        {"range editor",
         [&] {
             return std::make_unique<gui::TfrmYahooEditMessageProp>(&m, "DemoGroup", 1, 9999999, 5);
         },
         "Ok"},
        {"group editor",
         [&] {
             auto e = std::make_unique<gui::TfrmYahooGrabber>(&m);
             e->Open();
             return e;
         },
         nullptr},
        {"profiles", [&] { return std::make_unique<gui::TfrmYahooProfiles>(&m); }, "btSelect"},
        {"check updates",
         [&] { return std::make_unique<gui::TfrmYahooWebUpdate>(&m, "127.0.0.1:1"); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        ASSERT_TRUE(ShownInside(*dialog));
        EXPECT_TRUE(CentredOn(*dialog, &m));
        if (c.defaultButton != nullptr) {
            QPushButton* byDefault = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->isVisible() && (b->isDefault() || b->objectName() == c.defaultButton ||
                                       b->text() == QLatin1String(c.defaultButton)))
                    byDefault = byDefault != nullptr && byDefault->isDefault() ? byDefault : b;
            ASSERT_NE(byDefault, nullptr);
            EXPECT_TRUE(byDefault->isDefault() || byDefault->autoDefault())
                << byDefault->objectName().toStdString();
        }
        if (auto* chooser = dynamic_cast<gui::TfrmYahooChooseOptions*>(dialog.get())) {
            // The folder's start shows; the whole of it is the tip.
            EXPECT_EQ(chooser->txtDir->cursorPosition(), 0);
            EXPECT_EQ(chooser->txtDir->toolTip(), chooser->txtDir->text());
        }
        if (auto* update = dynamic_cast<gui::TfrmYahooWebUpdate*>(dialog.get())) {
            EXPECT_TRUE(WaitFor([&] { return !update->Checking(); }, 20000));
        }
        dialog->activateWindow();
        WaitFor([&] { return QApplication::activeWindow() == dialog.get(); }, 2000);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return !dialog->isVisible(); }, 2000)) << "Escape left it open";
    }
}

TEST_F(WindowGeometryTest, TheConsoleFitsTheScreen) {
    auto& m = ShownMain();
    gui::TfrmYahooBrowser& console = m.Console();
    EXPECT_TRUE(ShownInside(console));
    EXPECT_TRUE(CentredOn(console, &m));
    console.hide();
}

// The small progress dialog of a login: a tool window without minimise and maximise buttons at
// the available area's bottom-right corner, its frame included.
TEST_F(WindowGeometryTest, TheProgressDialogSitsInTheBottomRightCorner) {
    auto& m = ShownMain();
    m.activateWindow();
    gui::TfrmProgress& progress = m.Progress();
    progress.StartProgress("Log in...", 1000);
    progress.SetStatusText("Logging in. Please Wait..");
    ASSERT_TRUE(ShownInside(progress));
    const QRect frame = Frame(progress);
    const QPoint gap = Area(progress).bottomRight() - frame.bottomRight();
    EXPECT_LE(std::abs(gap.x()), 3) << Describe(frame);
    EXPECT_LE(std::abs(gap.y()), 3) << Describe(frame);
    EXPECT_EQ(progress.windowType(), Qt::Tool);
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowMaximizeButtonHint);
    progress.FinishProgress();
}

// Rows holding the widest values a run writes: every status, seven-digit numbers, "unknown"
// and a date and time; each column shows its heading and every value whole, side by side
// without a horizontal scroll bar, at the window's opening size.
TEST_F(WindowGeometryTest, ProgressListsShowEveryColumnWhole) {
    auto& m = ShownMain();
    std::vector<std::string> groups;
    for (int s = 0; s < kDownloadStatusCount; ++s) groups.push_back("ModelRailwaysOfEurope");
    for (const bool files : {false, true}) {
        SCOPED_TRACE(files ? "Files" : "Messages");
        gui::TfrmYahooProgressXX p(&m, m.Session());
        m.Options().strSaveDir = Dir() + "out/";
        p.SetRunInputs(groups, m.Options(), {}, {}, false);
        ASSERT_TRUE(files ? p.StartFilesRun() : p.StartMessagesRun());
        for (int s = 0; s < kDownloadStatusCount; ++s) {
            const auto status = static_cast<DownloadStatus>(s);
            if (files) {
                p.ReportFileGroup({s, 9999999, 9999999, 9999999, status, ""});
            } else {
                TGroupReport r;
                r.row = s;
                r.from = s % 2 == 0 ? 0 : 9999999;  // 0 shows "unknown"
                r.to = 9999999;
                r.position = 9999999;
                r.found = 9999999;
                r.time = EncodeDateTime(2008, 12, 28, 20, 58, 58);
                r.status = status;
                p.ReportGroup(r);
            }
        }
        p.Rows().Flush();
        ASSERT_TRUE(ShownInside(p));
        EXPECT_TRUE(CentredOn(p, &m));
        EXPECT_GE(p.width(), 426);
        EXPECT_EQ(p.height(), 344);
        QTreeView* list = p.List();
        const QAbstractItemView* view = list;  // the cells' widths as the view measures them
        QHeaderView* header = list->header();
        for (int c = 0; c < header->count(); ++c) {
            const std::string heading =
                p.Rows().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
            EXPECT_LE(header->sectionSizeHint(c), header->sectionSize(c)) << heading;
            EXPECT_LE(view->sizeHintForColumn(c), header->sectionSize(c)) << heading;
        }
        EXPECT_LE(header->length(), list->viewport()->width());
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        p.ShowFinishedState();
    }
}

}  // namespace
}  // namespace tessaly::test
