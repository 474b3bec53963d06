/*
 * Fetches one message page on the worker and hands the saving to the writer queue. The queued task
 * runs the page's grab task, then writes the message file and reports it as saved or not saved.
 */
#include "harvest/workers/TextThread.h"

#include "settings/DownloadOptions.h"

namespace tessaly {

DownloadStatus TTextThread::DownloadMessage(int /*row*/, int number, TYahooAttachmentDownload& site,
                                            TPagePtr& page) {
    if (!site.FetchMessage(number, page)) return dsError;
    // Captures copies of the folder, the date format, the number and the page handle, so the task
    // does not depend on this call's frame.
    QueueWrite([this, grab = GrabTask(page), folder = site.MessagesFolder(),
                dateFormat = options_.boolUseMessageDateFormat, number, page] {
        if (grab) grab();
        if (SavingStopped()) return;  // the walk is ending; nothing after a lost message
        std::string why;
        // Tells the writer whether the last message file went to this same folder.
        if (TYahooAttachmentDownload::WriteMessageFile(folder, dateFormat, number, page->Source(),
                                                       folder == madeFolder_, &why)) {
            madeFolder_ = folder;
            Saved(number);
        } else {
            // Cleared after a failed write, so the next file is never told its folder was already
            // made.
            madeFolder_.clear();
            NotSaved(number, why);
        }
    });
    // Completed here means the page was fetched and queued, not yet saved.
    return dsCompleted;
}

}  // namespace tessaly
