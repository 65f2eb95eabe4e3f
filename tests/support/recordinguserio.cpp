/*
 * Each call appends its arguments to a public list for the test to inspect, then answers from the
 * matching queue the test prepared, taking and removing the first entry. When that queue is empty,
 * a default answer is used instead: cancel for the file and print dialogs, a button from the
 * offered set for message boxes, and the fixed results openUrlResult and startResult for the other
 * two calls.
 */
#include "support/recordinguserio.h"

#include <QPrinter>

namespace plat {

int RecordingUserIO::messageBox(QWidget*, const QString& text, const QString& caption, MsgIcon icon,
                                int buttons, const QStringList& buttonCaptions) {
    messages.append({text, caption, icon, buttons, buttonCaptions});
    if (!nextAnswers.isEmpty()) return nextAnswers.takeFirst();
    // With no prepared answer, the first of Yes, Ok, No, Cancel found in the button mask wins, in
    // that order. For example, MbNo | MbYes gives MbYes, and a mask with none of these bits gives
    // MbOk.
    for (int b : {MbYes, MbOk, MbNo, MbCancel})
        if (buttons & b) return b;
    return MbOk;
}

QString RecordingUserIO::openFileName(QWidget*, const FileDialogRequest& request) {
    openRequests.append(request);
    return nextOpenFiles.isEmpty() ? QString() : nextOpenFiles.takeFirst();
}

QString RecordingUserIO::saveFileName(QWidget*, const FileDialogRequest& request) {
    saveRequests.append(request);
    return nextSaveFiles.isEmpty() ? QString() : nextSaveFiles.takeFirst();
}

bool RecordingUserIO::choosePrinter(QWidget*, QPrinter& printer) {
    // The offered paper is recorded before the answer is taken, so a cancelled dialog is still
    // counted.
    printDialogs.append(OfferedPrinter{int(printer.pageLayout().pageSize().id())});
    const QString file = nextPrinters.isEmpty() ? QString() : nextPrinters.takeFirst();
    // An empty name, from an empty queue or an "" entry, cancels and leaves the printer untouched.
    // Any other name sends the printout to that PDF file.
    if (file.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return true;
}

bool RecordingUserIO::openUrl(const QUrl& url) {
    openedUrls.append(url);
    return openUrlResult;
}

bool RecordingUserIO::startDetached(const QString& program, const QStringList& args, const QString& workDir) {
    started.append({program, args, workDir});
    return startResult;
}

}  // namespace plat
