// Dropping a file on a table opens it as the table's Open command does; any
// other drop changes nothing.
#include <sys/stat.h>

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "core/exchange/droppedfile.h"
#include "core/i18n/catalogue.h"
#include "core/startup.h"
#include "core/tables/gridcells.h"
#include "core/tables/gridmodel.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/separatorguard.h"
#include "support/startedform.h"

using Cells = QList<QStringList>;

namespace {

const QString kData = QStringLiteral(LOADRIX_TEST_DATA "/exchange/");

// Every cell of a table.
Cells cellsOf(const GridModel& m) {
    Cells out;
    for (int r = 1; r <= GridCells::kDataRows; ++r) {
        QStringList row;
        for (int c = 0; c < m.columnCount(); ++c) row << m.cell(c, r);
        out << row;
    }
    return out;
}

// What a user sees of a window after a command: both tables, the totals and
// the messages shown.
struct Outcome {
    Cells loads, containers;
    QString loadTotal, containerTotal;
    QStringList messages;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const MainWindow& form, const plat::RecordingUserIO& io) {
    Outcome o{cellsOf(*part<GridModel>(form, "loadsModel")),
              cellsOf(*part<GridModel>(form, "containersModel")),
              form.statusText(1),
              form.statusText(2),
              {}};
    for (const plat::RecordingUserIO::Message& m : io.messages)
        o.messages << QStringLiteral("%1|%2|%3").arg(m.caption, m.text).arg(int(m.icon));
    return o;
}

QMimeData* urlData(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// A drag that enters the table's cells and is dropped there, as the window
// system delivers it. True when the table took the drop.
bool dropOn(QTableView* table, const QMimeData* data) {
    QWidget* viewport = table->viewport();
    const QPoint at(20, 30);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    const bool taken = enter.isAccepted() && move.isAccepted() && drop.isAccepted();
    if (taken && drop.dropAction() != Qt::CopyAction) return false;  // the file is read, never moved
    return taken;
}

}  // namespace

class TestTableDrop : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;
    QTemporaryDir dir;

    // Both tables hold something a drop could wrongly clear.
    static void prefill(MainWindow& form) {
        form.fillSample();
        part<GridModel>(form, "loadsModel")->setCell(0, 900, QStringLiteral("far down"));
    }
    QTableView* table(MainWindow& form, bool loads) {
        return loads ? part<QTableView>(form, "loadsTable") : part<QTableView>(form, "containersTable");
    }

private slots:
    void init() { io.reset(); }
    void cleanup() { ResetLanguage(); }

    // A dropped file gives what Open gives for it: cells, totals, messages.
    void dropOpensLikeOpen_data() {
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<int>("messages");
        QTest::newRow("loads") << true << "loads-utf8.csv" << QChar(',') << 0;
        QTest::newRow("loads, UTF-16") << true << "loads-utf16le.csv" << QChar(',') << 0;
        QTest::newRow("containers") << false << "containers-semicolon.csv" << QChar(';') << 0;
        QTest::newRow("loads, empty line stops the reading")
            << true << "loads-empty-line.csv" << QChar(',') << 1;
        QTest::newRow("loads, more lines than rows") << true << "loads-1003.csv" << QChar(',') << 1;
        QTest::newRow("containers, missing file") << false << "no-such-file.csv" << QChar(',') << 1;
    }
    void dropOpensLikeOpen() {
        QFETCH(bool, loads);
        QFETCH(QString, file);
        QFETCH(QChar, separator);
        QFETCH(int, messages);
        const QString path = kData + file;

        StartedForm opened;
        SeparatorGuard openedSeparator(opened.context().formatSettings, separator);
        prefill(opened);
        io.nextOpenFiles = QStringList{path};
        loads ? opened.openLoads() : opened.openContainers();
        const Outcome byOpen = outcomeOf(opened, io);
        QCOMPARE(byOpen.messages.size(), messages);

        io.reset();
        StartedForm dropped;
        SeparatorGuard droppedSeparator(dropped.context().formatSettings, separator);
        prefill(dropped);
        const Outcome before = outcomeOf(dropped, io);
        std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(path)}));
        QVERIFY(dropOn(table(dropped, loads), data.get()));
        QTRY_VERIFY(outcomeOf(dropped, io) != before);
        QCOMPARE(outcomeOf(dropped, io), byOpen);
        QVERIFY(io.openRequests.isEmpty());  // no dialog
    }

    // Anything but one local file is refused and changes nothing.
    void otherDropsChangeNothing_data() {
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("kind");
        for (bool loads : {true, false}) {
            const char* table = loads ? "loads: " : "containers: ";
            for (const char* kind : {"two files", "text", "text naming a file", "folder", "web address",
                                     "other host", "nothing"})
                QTest::newRow((QByteArray(table) + kind).constData()) << loads << QString::fromLatin1(kind);
        }
    }
    void otherDropsChangeNothing() {
        QFETCH(bool, loads);
        QFETCH(QString, kind);
        const QUrl a = QUrl::fromLocalFile(kData + "lineends-lf.csv");
        const QUrl b = QUrl::fromLocalFile(kData + "containers-fields.csv");
        auto data = std::make_unique<QMimeData>();
        if (kind == "two files") data->setUrls({a, b});
        if (kind == "text") data->setText(QStringLiteral("Box,1,2,3,4"));
        if (kind == "text naming a file") data->setText(a.toString());
        if (kind == "folder") data->setUrls({QUrl::fromLocalFile(dir.path())});
        if (kind == "web address") data->setUrls({QUrl(QStringLiteral("https://example.com/loads.csv"))});
        if (kind == "other host")
            data->setUrls({QUrl(QStringLiteral("file://server") + kData + "lineends-lf.csv")});

        StartedForm form;
        SeparatorGuard guard(form.context().formatSettings, QLatin1Char(','));
        prefill(form);
        const Outcome before = outcomeOf(form, io);
        QVERIFY(!dropOn(table(form, loads), data.get()));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(outcomeOf(form, io), before);
        QVERIFY(io.openRequests.isEmpty());
    }

    // The one check behind both tables.
    void singleLocalFile() {
        QMimeData data;
        QCOMPARE(exchange::singleLocalFile(nullptr), QString());
        QCOMPARE(exchange::singleLocalFile(&data), QString());
        const QString file = kData + "lineends-lf.csv";
        data.setUrls({QUrl::fromLocalFile(file)});
        QCOMPARE(exchange::singleLocalFile(&data), file);
        data.setUrls({QUrl(QStringLiteral("file://localhost") + file)});
        QCOMPARE(exchange::singleLocalFile(&data), file);
        // A file that has gone since the drag began is still handed on: the
        // open command reports it, as it would from the dialog.
        const QString gone = dir.filePath(QStringLiteral("gone.csv"));
        data.setUrls({QUrl::fromLocalFile(gone)});
        QCOMPARE(exchange::singleLocalFile(&data), gone);
        // A pipe would hold the window until someone writes to it; a device
        // is no table either.
        const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        data.setUrls({QUrl::fromLocalFile(fifo)});
        QCOMPARE(exchange::singleLocalFile(&data), QString());
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/dev/null"))});
        QCOMPARE(exchange::singleLocalFile(&data), QString());
        // A link to a file is the file.
        const QString link = dir.filePath(QStringLiteral("link.csv"));
        QVERIFY(QFile::link(file, link));
        data.setUrls({QUrl::fromLocalFile(link)});
        QCOMPARE(exchange::singleLocalFile(&data), link);
    }
};

QTEST_MAIN(TestTableDrop)
#include "tst_tabledrop.moc"
