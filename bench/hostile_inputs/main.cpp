// Inputs a user never means to give but a file or a recogniser can: how long each takes to
// read or clean. Prints one line per input with the time of one call.
#include "processing/DisfluencyProcessor.h"
#include "processing/VCardReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using namespace tavo;

namespace {

void measure(const char* name, const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    std::printf("%-60s %10.1f ms\n", name, double(timer.nsecsElapsed()) / 1e6);
}

// "a-a-a-…", as a recogniser caught in a repetition loop writes it.
QString hyphenChain(qsizetype length) {
    QString text;
    text.reserve(length + 2);
    while (text.size() < length)
        text += QStringLiteral("a-");
    return text.left(length);
}

// A card with a photo of about `megabytes` MB folded at 75 columns, its head damaged so that
// no colon ends it.
QByteArray cardWithDamagedPhoto(int megabytes) {
    QByteArray bytes = "BEGIN:VCARD\r\nFN:Big Photo\r\nPHOTO;ENCODING=b;TYPE=\"JPEG:";
    const QByteArray fold = "\r\n " + QByteArray(74, 'A');
    while (bytes.size() < qsizetype(megabytes) * 1024 * 1024)
        bytes += fold;
    return bytes + "\r\nEND:VCARD\r\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const qsizetype length : {10000, 100000}) {
        const QString chain = hyphenChain(length);
        measure(qPrintable(QStringLiteral("repeated-word clean-up, hyphen chain of %1 characters").arg(length)),
                [&] { (void)DisfluencyProcessor::clean(chain); });
    }
    const QByteArray card = cardWithDamagedPhoto(14);
    measure("vCard with a 14 MB folded photo and a damaged header", [&] { (void)VCardReader::read(card); });
    return 0;
}
