/*
 * Implements the browser engine over an HTTP client. A navigation becomes a Job with a generation
 * number and a cancel flag; Load fetches it and follows meta refreshes, and Finish makes the
 * result the current document only if no later Begin or Stop has raised the generation. Open, form
 * submits and history moves load at once on the calling thread, while Navigate on the engine's
 * thread queues the job for a zero-delay timer. State read from other threads sits under
 * stateMutex_, loads are serialized by loadMutex_, and forms are parsed lazily from the document
 * and edited in place before a submit.
 */
#include "browser/PageBrowser.h"

#include <QThread>
#include <QTimer>

#include "browser/EventLoopTransfers.h"
#include "net/CookieStore.h"
#include "net/HttpClient.h"
#include "net/TransferFailure.h"
#include "platform/Pacing.h"
#include "text/HtmlScanner.h"
#include "text/TextUtils.h"
#include "text/UrlUtils.h"

namespace tessaly {
namespace {

// Names and values match ignoring surrounding blanks and letter case.
bool Matches(const std::string& a, const std::string& b) {
    return UpperCase(Trim(a)) == UpperCase(Trim(b));
}

std::string CannotBeDisplayed(const std::string& why) {
    return "<html><head><title>The page cannot be displayed</title></head><body><p>" + why +
           "</p></body></html>";
}

}  // namespace

struct TPageBrowser::Result {
    bool ok = false;
    int status = 0;
    std::string location;
    std::string document;
    std::string failure;  // why no page came (when not ok)
};

// The first meta tag whose http-equiv is refresh decides: content "0; URL='/next'" yields /next
// with a delay of 0. A content without ';' or ',' sets only the delay.
std::string MetaRefreshTarget(const std::string& page, int* delaySeconds) {
    std::string target;
    if (!ContainsText("refresh", page)) return target;  // most pages: no need to read the tags
    THtmlScanner scanner;
    scanner.SetHTMLText(page);
    scanner.OnFoundTag = [&](THtmlScanner&, std::string_view tag) {
        if (!target.empty() || !StartsText("meta", tag)) return;
        auto attrs = TagAttributes(tag);
        if (!SameText(Trim(attrs["http-equiv"]), "refresh")) return;
        const std::string content = attrs["content"];
        const auto semi = content.find_first_of(";,");
        // atoi reads the leading number, so "5; url=x" gives 5, and a content with no number gives
        // 0.
        if (delaySeconds != nullptr) *delaySeconds = std::atoi(content.c_str());
        if (semi == std::string::npos) return;
        std::string rest = Trim(content.substr(semi + 1));
        if (StartsText("url", rest)) {
            rest = Trim(rest.substr(3));
            if (!rest.empty() && rest[0] == '=') rest = Trim(rest.substr(1));
        }
        if (rest.size() >= 2 && (rest.front() == '\'' || rest.front() == '"') &&
            rest.back() == rest.front()) {
            rest = rest.substr(1, rest.size() - 2);
        }
        target = rest;
    };
    scanner.Execute();
    return target;
}

TPageBrowser::TPageBrowser(TCookieStore* cookies, int timeoutSeconds)
    : cookies_(cookies),
      timeout_(timeoutSeconds),
      ownerThread_(QThread::currentThread()),
      transfers_(std::make_unique<TEventLoopTransfers>()),
      client_(std::make_unique<THttpClient>()),
      plainClient_(std::make_unique<THttpClient>()),
      kick_(std::make_unique<QTimer>()),
      cancel_(std::make_shared<std::atomic<bool>>(false)) {
    // client_ hands its transfers to the event-loop runner, while plainClient_ is left as
    // constructed.
    client_->Perform = [this](void* handle) { return transfers_->Perform(handle); };
    // A zero-interval single-shot timer runs RunPending on the owner thread's next event-loop
    // turn, after Navigate has returned.
    kick_->setSingleShot(true);
    kick_->setInterval(0);
    QObject::connect(kick_.get(), &QTimer::timeout, [this] { RunPending(); });
}

TPageBrowser::~TPageBrowser() {
    Stop();
}

bool TPageBrowser::OnOwnerThread() const {
    return QThread::currentThread() == ownerThread_;
}

std::string TPageBrowser::LocationURL() const {
    std::lock_guard lock(stateMutex_);
    return document_->Location();
}
TPagePtr TPageBrowser::Document() const {
    std::lock_guard lock(stateMutex_);
    return document_;
}
// Swaps the document for a short note with the same location, status and failure, so the large
// source is freed once no other holder shares the old page. The forms are dropped so that the next
// Forms call reads the note.
void TPageBrowser::LetGoOfDocumentText() {
    {
        std::lock_guard lock(stateMutex_);
        if (document_->Empty()) return;
        const std::string note = "<html><body><p>The text of this page (" +
                                 std::to_string(document_->Source().size()) +
                                 " bytes) was let go of once it had been read.</p></body></html>";
        document_ =
            MakePage(document_->Location(), document_->Status(), note, document_->Failure());
    }
    forms_.clear();
    formsRead_ = false;
}
bool TPageBrowser::Busy() const {
    std::lock_guard lock(stateMutex_);
    return busy_;
}
TReadyState TPageBrowser::ReadyState() const {
    std::lock_guard lock(stateMutex_);
    return readyState_;
}
bool TPageBrowser::HasDocument() const {
    std::lock_guard lock(stateMutex_);
    return hasDocument_;
}
bool TPageBrowser::NavigationFailed() const {
    std::lock_guard lock(stateMutex_);
    return failed_;
}

void TPageBrowser::Stop() {
    {
        std::lock_guard lock(stateMutex_);
        if (!busy_) return;
        cancel_->store(true);
        pending_.reset();
        ++generation_;  // whatever the stopped load delivers is dropped
        busy_ = false;
        // A stop during the first load leaves no document, hence the uninitialized state.
        readyState_ = hasDocument_ ? rsComplete : rsUninitialized;
    }
    // A load through the event loop ends at once; a blocking one at its next progress check.
    if (OnOwnerThread() && loading_) transfers_->AbortAll();
}

// Stops any earlier load first, then resolves the url against the current document's address. The
// job gets a fresh cancel flag, so the stopped job's flag stays raised.
TPageBrowser::Job TPageBrowser::Begin(const std::string& url, const std::string& method,
                                      const std::string& body, bool fromHistory) {
    Stop();
    std::lock_guard lock(stateMutex_);
    busy_ = true;
    failed_ = false;
    readyState_ = rsLoading;
    std::string target = Trim(url);
    if (!document_->Location().empty()) target = ResolveUrl(document_->Location(), target);
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    return Job{target, method, body, fromHistory, ++generation_, cancel_};
}

void TPageBrowser::Navigate(const std::string& url) {
    Job job = Begin(url, "GET", "", false);
    if (!OnOwnerThread()) {  // no event loop of the engine's here: load now
        // The load lock keeps this blocking load from overlapping one started by Open on another
        // thread.
        std::lock_guard load(loadMutex_);
        Finish(job, LoadGuarded(job, *plainClient_));
        return;
    }
    {
        std::lock_guard lock(stateMutex_);
        // A later Navigate before the timer fires replaces this job, so only the latest one runs.
        pending_ = std::move(job);
    }
    kick_->start();
}

TLoadEnd TPageBrowser::Open(const std::string& url) {
    return Go(url, "GET", "", false);
}

TLoadEnd TPageBrowser::Go(const std::string& url, const std::string& method,
                          const std::string& body, bool fromHistory) {
    // This lock is recursive, because a nested Go on this thread, started from the event loop
    // while a load runs, must take it again.
    std::lock_guard load(loadMutex_);
    const Job job = Begin(url, method, body, fromHistory);
    // On the engine's thread the load runs through its event loop, unless a load of that kind is
    // already running further down this thread's stack (its client is busy): then it blocks.
    const bool throughEvents = OnOwnerThread() && !loading_;
    if (throughEvents) loading_ = true;
    Result result = LoadGuarded(job, throughEvents ? *client_ : *plainClient_);
    if (throughEvents) loading_ = false;
    Finish(job, std::move(result));
    std::lock_guard lock(stateMutex_);
    // A Stop or a newer load during this one raised the generation, and Finish dropped the result.
    if (job.generation != generation_) return TLoadEnd::Stopped;
    return failed_ ? TLoadEnd::Failed : TLoadEnd::Complete;
}

// Runs the navigation Navigate asked for and any that replaces it meanwhile.
void TPageBrowser::RunPending() {
    std::lock_guard load(loadMutex_);
    if (loading_) return;  // a load runs further down the stack; it picks this one up
    // Loops because a Navigate made while the event loop served this load leaves a new pending
    // job.
    for (;;) {
        std::optional<Job> job;
        {
            std::lock_guard lock(stateMutex_);
            job = std::move(pending_);
            pending_.reset();
        }
        if (!job) return;
        loading_ = true;
        Result result = LoadGuarded(*job, *client_);
        loading_ = false;
        Finish(*job, result);
    }
}

TPageBrowser::Result TPageBrowser::LoadGuarded(const Job& job, THttpClient& client) {
    try {
        return Load(job, client);
    } catch (const std::exception& e) {
        // An answer the client cannot read (or a failure below it) is a page that cannot be
        // displayed, like any failed load.
        Result r;
        // The status stays 0 and ok stays false, so Finish marks the navigation as failed.
        r.location = job.url;
        r.failure = e.what();
        r.document = CannotBeDisplayed(r.failure);
        return r;
    }
}

TPageBrowser::Result TPageBrowser::Load(const Job& job, THttpClient& client) {
    std::string url = job.url, method = job.method, body = job.body;
    Result r;
    r.location = url;
    // Allows up to eleven requests, the first plus ten refreshes; a page that still asks for a
    // refresh after them fails.
    for (int refresh = 0; refresh <= kMaxRefreshes; ++refresh) {
        // Every setting is applied again each round, because the client is reused across refreshes
        // and jobs. The cancel flag is the job's own, kept alive by the job's shared pointer.
        client.SetCookieStore(cookies_);
        client.AcceptErrorPages = true;
        client.RecordRequestHeaders = false;
        client.TimeOut = timeout_;
        client.TotalTimeOut = kPageTimeLimitSeconds;
        client.MaxBodySize = kMaxPageBytes;
        client.CancelFlag = job.cancel.get();
        client.Method = method;
        client.PostData = body;
        client.SetURL(url);
        const bool ok = client.Get();
        // A stopped load returns as it is; Finish will drop it, because Stop raised the
        // generation.
        if (job.cancel->load()) return r;
        r.location = client.EffectiveURL.empty() ? url : client.EffectiveURL;
        r.status = client.StatusCode();
        if (!ok) {
            // The failure text is given the smaller of the two limits, which is 60 with the
            // defaults.
            r.failure = TransferFailure(client, std::min(timeout_, kPageTimeLimitSeconds));
            r.document = CannotBeDisplayed(r.failure);
            return r;
        }
        r.document = client.TakeBody();
        int delay = 0;
        const std::string next = MetaRefreshTarget(r.document, &delay);
        if (next.empty()) {
            r.ok = true;
            return r;
        }
        // A refresh is a wait the page asks for; it goes through the pacing clock, capped.
        Delay(std::min(delay, 5) * 1000);
        if (job.cancel->load()) return r;
        // The refresh target is resolved against where the page came from, and a refresh is always
        // a GET with no body.
        url = ResolveUrl(r.location, next);
        method = "GET";
        body.clear();
    }
    // The last page's text stays in document, but ok is false.
    r.failure = "the page asked to be refreshed too often";  // a failed navigation
    return r;
}

void TPageBrowser::Finish(const Job& job, Result result) {
    {
        std::lock_guard lock(stateMutex_);
        // A stale job, whether stopped or replaced, changes nothing, not even the history.
        if (job.generation != generation_) return;
        busy_ = false;
        // A failed load still becomes the document: the error page, with its failure kept.
        failed_ = !result.ok;
        document_ = MakePage(result.location, result.status, std::move(result.document),
                             result.ok ? std::string() : result.failure);
        hasDocument_ = true;
        readyState_ = rsComplete;
    }
    forms_.clear();
    formsRead_ = false;
    // Failed loads and Back or Forward moves leave the history as it is.
    if (!job.fromHistory && result.ok) {
        // Entries after the current one go: history [A,B,C] at index 0 becomes [A,D] at index 1
        // after loading D. The empty check stops resize(1) from adding a blank entry to an empty
        // history.
        if (!history_.empty()) history_.resize(historyIndex_ + 1);
        history_.push_back(result.location);
        // The oldest entries go: a run walks hundreds of thousands of pages.
        if (history_.size() > kMaxHistory)
            history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(
                                                                    history_.size() - kMaxHistory));
        historyIndex_ = history_.size() - 1;
    }
    // Called for failed loads too, but only for the latest job.
    if (OnDocumentComplete) OnDocumentComplete();
}

void TPageBrowser::GoBack() {
    if (!CanGoBack()) return;
    // The index moves before the load, so the history position follows even when this load fails.
    --historyIndex_;
    (void)Go(history_[historyIndex_], "GET", "", true);  // the outcome shows in the document
}

void TPageBrowser::GoForward() {
    if (!CanGoForward()) return;
    ++historyIndex_;
    (void)Go(history_[historyIndex_], "GET", "", true);
}

const std::vector<TForm>& TPageBrowser::Forms() const {
    // Parsed lazily from the current document; Finish and LetGoOfDocumentText clear this cache,
    // which stateMutex_ does not guard.
    if (!formsRead_) {
        forms_ = ParseForms(Document()->Source());
        formsRead_ = true;
    }
    return forms_;
}

std::vector<TForm>& TPageBrowser::EditableForms() {
    (void)Forms();  // read them from the document first, if not yet done
    return forms_;
}

// Applies `change` to every element of every form whose name matches; true when there was one.
bool TPageBrowser::ChangeNamedElements(const std::string& name,
                                       const std::function<void(TFormElement&)>& change) {
    bool found = false;
    for (auto& form : EditableForms()) {
        for (auto& e : form.elements) {
            if (Matches(e.name, name)) {
                change(e);
                found = true;
            }
        }
    }
    return found;
}

bool TPageBrowser::SetFormFieldValue(const std::string& name, const std::string& value) {
    return ChangeNamedElements(name, [&](TFormElement& e) { e.value = value; });
}

bool TPageBrowser::SetFormCheckBox(const std::string& name, bool checked) {
    return ChangeNamedElements(name, [&](TFormElement& e) { e.checked = checked; });
}

// An element whose value matches is clicked before any element that only matches by name, even
// an earlier one; then the first element with the name.
bool TPageBrowser::ClickFormElement(const std::string& name, const std::string& value) {
    std::vector<TForm>& forms = EditableForms();
    for (int pass = 0; pass < 2; ++pass) {
        const std::string& wanted = pass == 0 ? value : name;
        // An empty value or name is skipped, so empty values never match each other.
        if (wanted.empty()) continue;
        for (auto& form : forms) {
            for (std::size_t i = 0; i < form.elements.size(); ++i) {
                TFormElement& e = form.elements[i];
                if (!Matches(pass == 0 ? e.value : e.name, wanted)) continue;
                // A checkbox toggles, a radio unchecks the others of its name in the same form,
                // and submit and image submit. Any other matching element counts as clicked with
                // nothing done.
                if (e.type == "checkbox") {
                    e.checked = !e.checked;
                } else if (e.type == "radio") {
                    for (auto& other : form.elements) {
                        if (other.type == "radio" && other.name == e.name) other.checked = false;
                    }
                    e.checked = true;
                } else if (e.type == "submit" || e.type == "image") {
                    const TForm submitted = form;  // the load replaces the forms
                    Submit(submitted, static_cast<int>(i));
                }
                return true;
            }
        }
    }
    return false;
}

void TPageBrowser::Submit(const TForm& form, int clicked) {
    const std::string data = FormData(form, clicked);
    const std::string location = LocationURL();
    // A form without an action goes to the current page.
    std::string action = form.action.empty() ? location : ResolveUrl(location, form.action);
    if (form.method == "POST") {
        (void)Go(action, "POST", data, false);  // the outcome shows in the document
        return;
    }
    const auto q = action.find('?');
    if (q != std::string::npos) action.erase(q);
    (void)Go(action + "?" + data, "GET", "", false);
}

}  // namespace tessaly
