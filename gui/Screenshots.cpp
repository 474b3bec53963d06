#include "gui/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include "browser/BrowserEngine.h"
#include "gui/DownloadLaunch.h"
#include "gui/ProgressRowsModel.h"
#include "gui/TGroupTree.h"
#include "gui/TfrmCommonDlg.h"
#include "gui/TfrmYahooBrowser.h"
#include "gui/TfrmYahooChooseOptions.h"
#include "gui/TfrmYahooGrabber.h"
#include "gui/TfrmYahooMain.h"
#include "gui/TfrmYahooOptions.h"
#include "gui/TfrmYahooProgressXX.h"
#include "gui/TfrmYahooReorder.h"
#include "registry/GroupCache.h"
#include "registry/ProgramRegistry.h"
#include "service/ServiceHosts.h"
#include "session/MemberSession.h"
#include "settings/DownloadSections.h"
#include "text/DateTime.h"
#include "text/TextUtils.h"

namespace tessaly::gui {
namespace {

// Lets the window system draw what was shown.
void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The window as the user sees it, with the frame the window manager gave it.
bool Grab(QWidget& window, const QString& file, int settleMs = 400) {
    window.show();
    window.raise();
    window.activateWindow();
    Settle(settleMs);
    // The frame as the window system has it now (the widget's own may lag behind).
    auto frameNow = [&window] { return window.windowHandle()->frameGeometry(); };
    for (int i = 0; i < 100 && frameNow() == window.geometry(); ++i) Settle(20);
    const QRect frame = frameNow();
    const QPixmap picture =
        window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    return !picture.isNull() && picture.save(file);
}

// Serves events until `done` holds; false when `ms` passed first.
bool Until(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// The progress window in the middle of a Files run of three groups: the first done, the second
// on its way. The service answers slowly enough (scripts/screenshots) that the picture is taken
// before the second group ends; a picture of another moment is refused.
bool GrabFilesRun(TfrmYahooMain& main, const QString& file) {
    // The stored member signs in as the login command would, with the password given.
    std::string password;
    std::getline(std::cin, password);
    main.Session().SetPassword(Trim(password));
    if (!main.Session().FormLogin()) {
        std::fprintf(stderr, "screenshots: the stored member could not sign in\n");
        return false;
    }
    // Into a folder of its own, so that every set of pictures catches a run that downloads.
    const QTemporaryDir out;
    const std::string saveDir = main.Options().strSaveDir;
    main.Options().strSaveDir = out.path().toStdString() + "/";
    TfrmYahooProgressXX progress(&main, main.Session());
    progress.SetRunInputs({"DemoGroup", "Filler16", "MixedCaseGroup"}, main.Options(), {}, {},
                          false);
    if (!progress.StartFilesRun()) return false;
    progress.StartWorker();
    progress.show();
    const TProgressRowsModel& rows = progress.Rows();
    auto midRun = [&] {
        return rows.Picture(0) == 1 && rows.Picture(1) == 3 && progress.ItemBar()->value() > 0;
    };
    const auto over = [&] { return !progress.Running(); };
    bool ok = Until([&] { return midRun() || over(); }, 60000) && midRun() &&
              Grab(progress, file, 150) && midRun();
    ok = Until(over, 120000) && ok;
    if (!ok) {
        std::fprintf(stderr, "screenshots: the Files run was not caught in its middle:\n");
        for (int r = 0; r < rows.rowCount(); ++r)
            std::fprintf(
                stderr, "  %s %s (%s)\n", rows.Cell(r, 0).toUtf8().constData(),
                rows.Cell(r, 4).toUtf8().constData(),
                rows.data(rows.index(r, 0), Qt::ToolTipRole).toString().toUtf8().constData());
    }
    progress.btCancel->click();
    main.Options().strSaveDir = saveDir;
    return ok;
}

// A dark desktop: the Fusion style with dark colours, as many desktops set them.
void ShowDark() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x5a, 0xa0, 0xff));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xc0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(p);
}

}  // namespace

int TakeScreenshots(const QString& folder, const QString& variant) {
    QDir().mkpath(folder);
    const QDir dir(folder);
    // The full set; another set has the main window, the login box and the progress window,
    // each picture's name marked with the set's.
    const bool full = variant.isEmpty();
    auto file = [&](const char* name) {
        return dir.filePath(QString::fromLatin1(name) +
                            (full ? QString() : QLatin1Char('-') + variant) +
                            QStringLiteral(".png"));
    };
    if (variant == QLatin1String("dark")) ShowDark();
    bool ok = true;
    // No start-up update check: its window would wait for an answer.
    WriteUpdatedCheckedOn(Now());
    TfrmYahooMain main(TSupportBox::Skipped);
    main.resize(460, 600);
    main.show();
    main.ShowLoginResult(LoadCachedGroupNames(main.Session().UserName()));
    const auto items = main.Tree().GroupItems();
    if (items.size() > 2) {
        main.Tree().SetFavourite(items[1], true);
        main.Tree().SetChecked(items[2], false);
    }
    ok = Grab(main, file("main-window")) && ok;

    TfrmCommonDlg login(&main);
    login.ShowPasswordPage("Yahoo Login.", main.Session().UserName(), false, "password");
    ok = Grab(login, file("login-box")) && ok;
    login.hide();
    if (!full) return GrabFilesRun(main, file("progress-files")) && ok ? 0 : 1;

    TfrmYahooOptions options(&main);
    options.ShowPage(0);
    ok = Grab(options, file("options")) && ok;
    options.hide();

    // Start Download: the chooser over the tree, then the order dialog of a messages run.
    std::vector<TTreeEntry> entries;
    for (QTreeWidgetItem* item : main.Tree().AllItems())
        entries.push_back(
            {TGroupTree::TextOf(item), TGroupTree::IsChecked(item), TGroupTree::IsFavourite(item)});
    TfrmYahooChooseOptions chooser(&main, std::move(entries), 1);
    chooser.txtDir->setText(QString::fromStdString(main.Options().strSaveDir));
    chooser.SetSection(SectionCode(TSection::Messages));
    chooser.cbReOrder->setChecked(true);
    ok = Grab(chooser, file("chooser")) && ok;
    chooser.hide();

    TfrmYahooReorder order(&main, {"DemoGroup", "BritishWalkers", "SportsFans", "OneMessage"}, true,
                           main.Session().UserName());
    order.Shown()->setCurrentItem(order.Shown()->topLevelItem(0));
    ok = Grab(order, file("order")) && ok;
    order.hide();

    ok = GrabFilesRun(main, file("progress-files")) && ok;

    // The group and URL editor on the member's own group cache.
    TfrmYahooGrabber editor(&main);
    editor.Open();
    const std::vector<std::string> sources = editor.SourceCaptions();
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i] == main.Session().UserName()) editor.SelectSource(static_cast<int>(i));
    ok = Grab(editor, file("group-editor")) && ok;
    editor.hide();

    TfrmYahooBrowser& console = main.Console();
    (void)main.Session().Browser().Open(std::string("http://") + hosts::kGroups + "/mygroups");
    console.FollowBrowser();
    ok = Grab(console, file("console")) && ok;
    return ok ? 0 : 1;
}

}  // namespace tessaly::gui
