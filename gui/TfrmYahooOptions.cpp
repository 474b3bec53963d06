/*
 * Edits the download options in a dialog with six pages, picked from a list on the left and shown
 * in a stacked widget. The constructor builds every page, then restores the remembered page and
 * geometry from the registry, then loads the controls from the options file (falling back to the
 * defaults). Ok writes the values and closes only if the write succeeds. Every way of closing goes
 * through done(), which stores the page and geometry again. The login settings have no controls:
 * they are kept from the last ShowValues and written back unchanged.
 */
#include "gui/TfrmYahooOptions.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/CommandGuard.h"
#include "gui/TfrmCommonDlg.h"
#include "platform/FileLock.h"
#include "platform/RegistryStore.h"
#include "registry/RegistryLayout.h"
#include "text/TextUtils.h"

namespace tessaly::gui {
namespace {

// The order must match the addWidget calls in the constructor and kPageCount. The same text is
// both shown in the selector and stored in the registry as the active page.
const char* const kPageNames[] = {"General",           "Extensions", "Embbeded Picture",
                                  "Auto Button Click", "Login",      "Sound Events"};
// Bounds ShowPage and the search in RestoreState, so it must equal the number of names and pages.
constexpr int kPageCount = 6;
constexpr const char* kActivePageValue = "nbOptions_ActivePage";
constexpr const char* kPlacementValue = "WindowPlacement";

// The two parts are joined as they are, with no delimiter added here.
std::string DialogKey() {
    return std::string(reg::kKey) + reg::kOptionsDialogState;
}

// Returns the page and hands back, through `body`, an empty widget for the caller to lay out. The
// body gets stretch 1 under a bold heading, so it takes the rest of the height.
QWidget* Page(const QString& heading, QWidget** body) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(heading, page);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    layout->addWidget(title);
    *body = new QWidget(page);
    layout->addWidget(*body, 1);
    return page;
}

// A number field that takes any whole number typed and corrects one outside its range to the
// nearest allowed value when the typing ends, where a plain spin box refuses the keys or goes
// back to the value it had.
class TNumberField : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // An empty text or a lone "-" is Intermediate, so typing can begin. Text that is not a whole
    // number is Invalid and the key is refused. A whole number outside the range is Intermediate
    // rather than Invalid, so the key is kept and fixup corrects it when typing ends. For example,
    // with a range of 1..10, typing "25" is accepted and becomes "10".
    QValidator::State validate(QString& text, int& pos) const override {
        const QString t = Bare(text);
        if (t.isEmpty() || t == QLatin1String("-")) return QValidator::Intermediate;
        bool number = false;
        (void)t.toLongLong(&number);
        if (!number) return QValidator::Invalid;
        return QSpinBox::validate(text, pos) == QValidator::Acceptable ? QValidator::Acceptable
                                                                       : QValidator::Intermediate;
    }
    // The clamped number is rebuilt between the prefix and suffix. If the text holds no number,
    // the field's current value is kept.
    void fixup(QString& text) const override {
        text = prefix() + QString::number(Typed(text, value())) + suffix();
    }
    // The number of `text` (with or without the field's prefix and suffix) within the range;
    // `otherwise` when it holds none.
    [[nodiscard]] int Typed(const QString& text, int otherwise) const {
        // The value is clamped as a 64-bit number before narrowing, so "99999999999" becomes
        // maximum() instead of wrapping around as an int.
        bool number = false;
        const qlonglong typed = Bare(text).toLongLong(&number);
        if (!number) return otherwise;
        return static_cast<int>(std::clamp<qlonglong>(typed, minimum(), maximum()));
    }

private:
    // The prefix and suffix are removed only when present, then whitespace is trimmed. With the
    // suffix " secs", the text " 5 secs" becomes "5".
    [[nodiscard]] QString Bare(QString text) const {
        if (!prefix().isEmpty() && text.startsWith(prefix())) text.remove(0, prefix().size());
        if (!suffix().isEmpty() && text.endsWith(suffix())) text.chop(suffix().size());
        return text.trimmed();
    }
};

// Every number field in the dialog is made here as a TNumberField, which the static_cast in
// NumberValue depends on. The range comes from the given TOptionRange.
QSpinBox* Number(QWidget* parent, const char* name, TOptionRange range) {
    auto* box = new TNumberField(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(range.low, range.high);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return box;
}

// What the field shows, corrected into its range, also while the user is still typing in it.
int NumberValue(const QSpinBox* box) {
    // Only fields built by Number may be passed here. cleanText has the prefix and suffix already
    // removed.
    const auto* field = static_cast<const TNumberField*>(box);
    return field->Typed(box->cleanText(), box->value());
}

// Splits on '\n', trims each line with Trim and drops empty ones. For example, "a\n\n b" gives
// {"a", "b"}.
std::vector<std::string> LinesOf(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    for (const QString& line : memo->toPlainText().split(QLatin1Char('\n'))) {
        const std::string text = Trim(line.toStdString());
        if (!text.empty()) lines.push_back(text);
    }
    return lines;
}

// Joins the lines with '\n'. Together with LinesOf, blank lines do not survive a round trip.
void ShowLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    QStringList list;
    for (const auto& line : lines) list << QString::fromStdString(line);
    memo->setPlainText(list.join(QLatin1Char('\n')));
}

}  // namespace

// Pages are built before RestoreState and LoadControls, because both write into the page controls.
TfrmYahooOptions::TfrmYahooOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmYahooOptions"));
    setWindowTitle(QStringLiteral("Options -  Tessaly"));
    tvOptionSelector_ = new QTreeWidget(this);
    tvOptionSelector_->setObjectName(QStringLiteral("tvOptionSelector"));
    tvOptionSelector_->header()->hide();
    tvOptionSelector_->setFixedWidth(160);
    nbOptions_ = new QStackedWidget(this);
    nbOptions_->setObjectName(QStringLiteral("nbOptions"));
    for (const char* name : kPageNames)
        tvOptionSelector_->addTopLevelItem(new QTreeWidgetItem(QStringList{tr(name)}));
    nbOptions_->addWidget(GeneralPage());
    nbOptions_->addWidget(ExtensionsPage());
    nbOptions_->addWidget(EmbeddedPage());
    nbOptions_->addWidget(AutoClickPage());
    nbOptions_->addWidget(LoginPage());
    nbOptions_->addWidget(SoundsPage());
    // A null item (the selector cleared) is ignored. Otherwise the item's top-level index picks
    // the page with the same index.
    connect(tvOptionSelector_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) {
                if (item != nullptr)
                    nbOptions_->setCurrentIndex(tvOptionSelector_->indexOfTopLevelItem(item));
            });

    auto* btOk = new QPushButton(tr("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    auto* btCancel = new QPushButton(tr("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    auto* btReset = new QPushButton(tr("Reset"), this);
    btReset->setObjectName(QStringLiteral("btReset"));
    // The guard shows what SaveControls throws beyond EFileError. On a failed save the dialog
    // stays open with the user's edits.
    connect(btOk, &QPushButton::clicked, this, Guarded(this, "Ok", [this] {
                if (SaveControls()) accept();
            }));
    // Cancel discards the edits, but done() still stores the page and geometry.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btReset, &QPushButton::clicked, this,
            Guarded(this, "Reset", [this] { btResetClick(); }));

    auto* pages = new QHBoxLayout;
    pages->addWidget(tvOptionSelector_);
    pages->addWidget(nbOptions_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btReset);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pages, 1);
    layout->addLayout(buttons);
    // This is only the default size: RestoreState runs next and replaces it with any stored
    // geometry.
    resize(640, 420);

    RestoreState();
    LoadControls();
}

QWidget* TfrmYahooOptions::GeneralPage() {
    QWidget* body = nullptr;
    QWidget* page = Page(tr("Options - General"), &body);
    auto* form = new QFormLayout(body);
    // The allowed ranges come from the k…Range constants. The " secs" suffix on the delay is
    // stripped again by Bare and cleanText when the value is read.
    txtDownloadThreads_ = Number(body, "txtDownloadThreads", kThreadCountRange);
    txtDownloadTimeOut_ = Number(body, "txtDownloadTimeOut", kTimeOutRange);
    txtDownloadInterval_ = Number(body, "txtDownloadInterval", kDownloadDelayRange);
    txtDownloadInterval_->setSuffix(tr(" secs"));
    cbGrabGroups_ = new QCheckBox(tr("Grab Other Group Names as I download the Files"), body);
    cbGrabURLs_ = new QCheckBox(tr("Grab URLs From the Attachment Sections"), body);
    cbUseMessageDateFormat_ = new QCheckBox(tr("Use Date Format For Message Downloads"), body);
    cbEnableDelayInterval_ = new QCheckBox(tr("Enable Delay betwen downloads"), body);
    cbGrabGroups_->setObjectName(QStringLiteral("cbGrabGroups"));
    cbGrabURLs_->setObjectName(QStringLiteral("cbGrabURLs"));
    cbUseMessageDateFormat_->setObjectName(QStringLiteral("cbUseMessageDateFormat"));
    cbEnableDelayInterval_->setObjectName(QStringLiteral("cbEnableDelayInterval"));
    cbRecordWarc_ = new QCheckBox(tr("Record a web archive (WARC) of each run"), body);
    cbRecordWarc_->setObjectName(QStringLiteral("cbRecordWarc"));
    form->addRow(tr("Download threads"), txtDownloadThreads_);
    form->addRow(tr("Time-out (seconds)"), txtDownloadTimeOut_);
    form->addRow(cbGrabGroups_);
    form->addRow(cbGrabURLs_);
    form->addRow(cbUseMessageDateFormat_);
    form->addRow(cbEnableDelayInterval_);
    form->addRow(tr("Delay"), txtDownloadInterval_);
    form->addRow(cbRecordWarc_);
    return page;
}

QWidget* TfrmYahooOptions::ExtensionsPage() {
    QWidget* body = nullptr;
    QWidget* page = Page(tr("Options - Extensions"), &body);
    auto* layout = new QVBoxLayout(body);
    auto* lists = new QHBoxLayout;
    // Both columns are built alike. `which` is captured by value, so each button acts on its own
    // list, and the new list is stored through the conditional into the matching member.
    for (TExtensionList which : {TExtensionList::Include, TExtensionList::Exclude}) {
        const bool include = which == TExtensionList::Include;
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(include ? tr("Include") : tr("Exclude"), body));
        auto* list = new QListWidget(body);
        list->setObjectName(include ? QStringLiteral("lbIncludeExtensions")
                                    : QStringLiteral("lbExcludeExtensions"));
        (include ? lbIncludeExtensions_ : lbExcludeExtensions_) = list;
        column->addWidget(list, 1);
        auto* buttons = new QHBoxLayout;
        const QString prefix = include ? QStringLiteral("Include") : QStringLiteral("Exclude");
        auto* add = new QPushButton(tr("Add"), body);
        auto* edit = new QPushButton(tr("Edit"), body);
        auto* remove = new QPushButton(tr("Delete"), body);
        add->setObjectName(QStringLiteral("btAdd") + prefix);
        edit->setObjectName(QStringLiteral("btEdit") + prefix);
        remove->setObjectName(QStringLiteral("btDelete") + prefix);
        connect(add, &QPushButton::clicked, this, [this, which] { AddExtension(which); });
        connect(edit, &QPushButton::clicked, this, [this, which] { EditExtension(which); });
        connect(remove, &QPushButton::clicked, this, [this, which] { DeleteExtension(which); });
        buttons->addWidget(add);
        buttons->addWidget(edit);
        buttons->addWidget(remove);
        column->addLayout(buttons);
        lists->addLayout(column);
    }
    layout->addLayout(lists, 1);
    // The two radio buttons share a parent and are auto-exclusive, so ShowValues checking one
    // clears the other.
    rbAllDoc_ = new QRadioButton(tr("Download ALL the Files."), body);
    rbAllDoc_->setObjectName(QStringLiteral("rbAllDoc"));
    rbSelectedDoc_ = new QRadioButton(tr("Download ONLY Selected Images."), body);
    rbSelectedDoc_->setObjectName(QStringLiteral("rbSelectedDoc"));
    layout->addWidget(rbAllDoc_);
    layout->addWidget(rbSelectedDoc_);
    return page;
}

QWidget* TfrmYahooOptions::EmbeddedPage() {
    QWidget* body = nullptr;
    QWidget* page = Page(tr("Options - Embbeded Pictures"), &body);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(new QLabel(tr("(One Server or Partial Server Name per line)"), body));
    txtEmbbedIgnoreServer_ = new QPlainTextEdit(body);
    txtEmbbedIgnoreServer_->setObjectName(QStringLiteral("txtEmbbedIgnoreServer"));
    layout->addWidget(txtEmbbedIgnoreServer_, 1);
    return page;
}

QWidget* TfrmYahooOptions::AutoClickPage() {
    QWidget* body = nullptr;
    QWidget* page = Page(tr("Options - Auto Button Click"), &body);
    auto* layout = new QVBoxLayout(body);
    cbAutoButtonClick_ = new QCheckBox(tr("Enable Auto Click Webpage Buttons"), body);
    cbAutoButtonClick_->setObjectName(QStringLiteral("cbAutoButtonClick"));
    layout->addWidget(cbAutoButtonClick_);
    layout->addWidget(
        new QLabel(tr("(Server Name followed by a space and the button name)"), body));
    txtButtonNames_ = new QPlainTextEdit(body);
    txtButtonNames_->setObjectName(QStringLiteral("txtButtonNames"));
    layout->addWidget(txtButtonNames_, 1);
    return page;
}

QWidget* TfrmYahooOptions::LoginPage() {
    QWidget* body = nullptr;
    QWidget* page = Page(tr("Options - Login"), &body);
    auto* layout = new QVBoxLayout(body);
    // The login settings have no controls: ShowValues keeps them in `loginValues_`, and Values
    // copies them back.
    auto* note = new QLabel(tr("The sign-in form's settings are kept in the options file."), body);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmYahooOptions::SoundsPage() {
    QWidget* body = nullptr;
    QWidget* page = Page(tr("Options - Sound Events"), &body);
    auto* form = new QFormLayout(body);
    cbPlayWaveFiles_ = new QCheckBox(tr("Play Wave Files on Different Downloader Events."), body);
    cbPlayWaveFiles_->setObjectName(QStringLiteral("cbPlayWaveFiles"));
    form->addRow(cbPlayWaveFiles_);
    // Loops over the addresses of the two members, so each new field is stored in its member.
    // `target` is captured by value, so each "..." button fills only its own field. The fields are
    // read-only, so only PickWave and ShowValues change them.
    for (QLineEdit** field : {&txtSucessfulDownload_, &txtErrorDownload_}) {
        *field = new QLineEdit(body);
        (*field)->setReadOnly(true);
        auto* row = new QHBoxLayout;
        row->addWidget(*field, 1);
        auto* pick = new QPushButton(QStringLiteral("..."), body);
        pick->setMaximumWidth(32);
        QLineEdit* target = *field;
        connect(pick, &QPushButton::clicked, this, [this, target] { PickWave(target); });
        row->addWidget(pick);
        form->addRow(field == &txtSucessfulDownload_ ? tr("On Successful Download")
                                                     : tr("On Errorneous Download"),
                     row);
    }
    txtSucessfulDownload_->setObjectName(QStringLiteral("txtSucessfulDownload"));
    txtErrorDownload_->setObjectName(QStringLiteral("txtErrorDownload"));
    return page;
}

// The file dialog starts at the field's current text. A cancel returns an empty string and leaves
// the field as it was.
void TfrmYahooOptions::PickWave(QLineEdit* field) {
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("Sound"), field->text(), tr("Wave Files (*.wav)"));
    if (!chosen.isEmpty()) field->setText(chosen);
}

QListWidget* TfrmYahooOptions::List(TExtensionList which) const {
    return which == TExtensionList::Include ? lbIncludeExtensions_ : lbExcludeExtensions_;
}

// Reads each row's text and check mark in list order, as the Add/Edit/Delete checks and Values
// need them.
std::vector<TExtensionEntry> TfrmYahooOptions::Entries(TExtensionList which) const {
    std::vector<TExtensionEntry> entries;
    QListWidget* list = List(which);
    for (int i = 0; i < list->count(); ++i) {
        entries.push_back(
            {list->item(i)->text().toStdString(), list->item(i)->checkState() == Qt::Checked});
    }
    return entries;
}

// Replaces the whole list. Every item is made user-checkable with the entry's check state.
void TfrmYahooOptions::FillList(TExtensionList which, const std::vector<TExtensionEntry>& entries) {
    QListWidget* list = List(which);
    list->clear();
    for (const auto& e : entries) {
        auto* item = new QListWidgetItem(QString::fromStdString(e.name), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmYahooOptions::ShowValues(const TOptionsFormValues& v) {
    txtDownloadThreads_->setValue(v.threads);
    txtDownloadTimeOut_->setValue(v.timeOut);
    cbGrabGroups_->setChecked(v.grabGroups);
    cbGrabURLs_->setChecked(v.grabURLs);
    cbUseMessageDateFormat_->setChecked(v.useMessageDateFormat);
    cbRecordWarc_->setChecked(v.recordWarc);
    cbEnableDelayInterval_->setChecked(v.enableDelay);
    txtDownloadInterval_->setValue(v.delay);
    FillList(TExtensionList::Include, v.include);
    FillList(TExtensionList::Exclude, v.exclude);
    rbAllDoc_->setChecked(v.downloadAll);
    rbSelectedDoc_->setChecked(!v.downloadAll);
    ShowLines(txtEmbbedIgnoreServer_, v.ignoredServers);
    cbAutoButtonClick_->setChecked(v.autoClick);
    ShowLines(txtButtonNames_, v.buttonNames);
    // The whole struct is kept, but Values reads back only its login fields.
    loginValues_ = v;
    cbPlayWaveFiles_->setChecked(v.playSounds);
    txtSucessfulDownload_->setText(QString::fromStdString(v.successWave));
    txtErrorDownload_->setText(QString::fromStdString(v.errorWave));
}

// Number fields are read through NumberValue, so text still being typed counts, clamped into
// range. After Reset the login fields are the defaults, because ShowValues replaced
// `loginValues_`.
TOptionsFormValues TfrmYahooOptions::Values() const {
    TOptionsFormValues v;
    v.threads = NumberValue(txtDownloadThreads_);
    v.timeOut = NumberValue(txtDownloadTimeOut_);
    v.grabGroups = cbGrabGroups_->isChecked();
    v.grabURLs = cbGrabURLs_->isChecked();
    v.useMessageDateFormat = cbUseMessageDateFormat_->isChecked();
    v.recordWarc = cbRecordWarc_->isChecked();
    v.enableDelay = cbEnableDelayInterval_->isChecked();
    v.delay = NumberValue(txtDownloadInterval_);
    v.include = Entries(TExtensionList::Include);
    v.exclude = Entries(TExtensionList::Exclude);
    v.downloadAll = rbAllDoc_->isChecked();
    v.ignoredServers = LinesOf(txtEmbbedIgnoreServer_);
    v.autoClick = cbAutoButtonClick_->isChecked();
    v.buttonNames = LinesOf(txtButtonNames_);
    v.loginURL = loginValues_.loginURL;
    v.loginErrorURL = loginValues_.loginErrorURL;
    v.loginUserName = loginValues_.loginUserName;
    v.loginPassword = loginValues_.loginPassword;
    v.loginSavePassword = loginValues_.loginSavePassword;
    v.loginSignInName = loginValues_.loginSignInName;
    v.playSounds = cbPlayWaveFiles_->isChecked();
    v.successWave = txtSucessfulDownload_->text().toStdString();
    v.errorWave = txtErrorDownload_->text().toStdString();
    return v;
}

// Only EFileError falls back to the defaults with a message; any other exception leaves the
// constructor.
void TfrmYahooOptions::LoadControls() {
    try {
        ShowValues(LoadOptionsForm());
    } catch (const EFileError& e) {
        ShowValues(DefaultOptionsForm());
        CommonMessageBox(this,
                         std::string("The options file could not be read; the dialog shows the "
                                     "defaults.\r\n\r\n") +
                             e.what(),
                         TMessageKind::Error, false);
    }
}

// Returns false on a failed write, so the Ok handler keeps the dialog open.
bool TfrmYahooOptions::SaveControls() {
    try {
        SaveOptionsForm(Values());
        return true;
    } catch (const EFileError& e) {
        CommonMessageBox(this, std::string("The options could not be saved.\r\n\r\n") + e.what(),
                         TMessageKind::Error, false);
        return false;
    }
}

void TfrmYahooOptions::btResetClick() {
    if (!CommonMessageBox(this, "Do you really want to clear the options ?",
                          TMessageKind::Confirmation, true))
        return;
    // Cancel after Reset keeps the options file as it was.
    ShowValues(DefaultOptionsForm());  // the file changes only on Ok
}

// The typed text is checked against the current entries first, then stored trimmed, in upper case
// and unchecked. For example, " jpg" becomes "JPG". The list is rebuilt and its new last row
// selected.
void TfrmYahooOptions::AddExtension(TExtensionList which) {
    std::string text;
    if (!CommonInputBox(this, "Add new extension", "Extension", text)) return;
    if (auto error = AddExtensionError(Entries(which), text)) {
        CommonMessageBox(this, *error, TMessageKind::Error, false);
        return;
    }
    auto entries = Entries(which);
    entries.push_back({UpperCase(Trim(text)), false});
    FillList(which, entries);
    List(which)->setCurrentRow(static_cast<int>(entries.size()) - 1);
}

// The selection is checked first (currentRow is -1 when nothing is selected), then the new text.
// Only the row's text changes, so its check mark stays.
void TfrmYahooOptions::EditExtension(TExtensionList which) {
    auto entries = Entries(which);
    const int row = List(which)->currentRow();
    if (auto error = EditSelectionError(entries, row)) {
        CommonMessageBox(this, *error, TMessageKind::Error, false);
        return;
    }
    std::string text = entries[static_cast<std::size_t>(row)].name;
    if (!CommonInputBox(this, "Edit extension name", "Extension Name", text)) return;
    if (auto error = EditExtensionError(entries, row, text, which)) {
        CommonMessageBox(this, *error, TMessageKind::Error, false);
        return;
    }
    List(which)->item(row)->setText(QString::fromStdString(UpperCase(Trim(text))));
}

// The selection check comes before the confirmation, so an invalid row never prompts. takeItem
// hands the item over, and `delete` frees it.
void TfrmYahooOptions::DeleteExtension(TExtensionList which) {
    const auto entries = Entries(which);
    const int row = List(which)->currentRow();
    if (auto error = DeleteSelectionError(entries, row, which)) {
        CommonMessageBox(this, *error, TMessageKind::Error, false);
        return;
    }
    if (!CommonMessageBox(this, DeleteConfirmation(which), TMessageKind::Confirmation, true))
        return;
    delete List(which)->takeItem(row);
}

// An out-of-range page, such as -1, falls back to the first. The selector and the stack are both
// set, so they agree even if the selection signal does not fire.
void TfrmYahooOptions::ShowPage(int page) {
    if (page < 0 || page >= kPageCount) page = 0;
    tvOptionSelector_->setCurrentItem(tvOptionSelector_->topLevelItem(page));
    nbOptions_->setCurrentIndex(page);
}

int TfrmYahooOptions::ActivePage() const {
    return nbOptions_->currentIndex();
}

// Compares the stored name with each page name using SameText, and the last match wins. A value
// that is not a string leaves page 0. The stored geometry bytes go to restoreGeometry as they are.
void TfrmYahooOptions::RestoreState() {
    int page = 0;
    try {
        TRegistryStore& store = ThreadRegistry();
        if (auto v = store.ReadValue(RegRoot::CurrentUser, DialogKey(), kActivePageValue)) {
            for (int i = 0; i < kPageCount; ++i) {
                if (v->IsString() && SameText(v->data, kPageNames[i])) page = i;
            }
        }
        if (auto v = store.ReadValue(RegRoot::CurrentUser, DialogKey(), kPlacementValue))
            restoreGeometry(QByteArray::fromStdString(v->data));
    } catch (const ERegistryException&) {
        // The dialog opens on its first page at its own size; nothing else depends on it.
    }
    ShowPage(page);
}

// Both values go in one WriteValues call. The page is stored by name, not by index, which
// RestoreState matches against kPageNames.
void TfrmYahooOptions::StoreState() {
    try {
        ThreadRegistry().WriteValues(
            RegRoot::CurrentUser, DialogKey(),
            {{kActivePageValue, RegValue::String(kPageNames[ActivePage()])},
             {kPlacementValue, RegValue::Binary(saveGeometry().toStdString())}});
    } catch (const ERegistryException&) {
        // Losing the remembered page costs the user one click next time; not worth a box.
    }
}

// accept(), reject() and closing the window all end here, so the page and geometry are stored
// however the dialog closes.
void TfrmYahooOptions::done(int result) {
    StoreState();
    QDialog::done(result);
}

}  // namespace tessaly::gui
