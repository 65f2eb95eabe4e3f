// The fast searchers: the sampler against the draw-by-draw oracle, and the
// pool of searcher threads (no event loop: these run under ThreadSanitizer).
#include <QtTest>
#include <atomic>
#include <cmath>
#include <thread>

#include "core/engine/searchpool.h"
#include "core/engine/searchsampler.h"
#include "core/platform/rtlerror.h"
#include "core/tables/tables.h"
#include "tests/support/conversionerrors.h"
#include "tests/support/drawbydraw.h"
#include "tests/support/literalsearch.h"

namespace {

QStringList repeated(const QString& text, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out.append(text);
    return out;
}

// The built-in example's loads (width, length, height in cm) and containers.
QStringList sampleVolumes() {
    static const int dims[18][3] = {
        {290, 150, 150}, {140, 130, 75},  {270, 170, 120}, {190, 165, 90},  {200, 105, 90}, {200, 140, 105},
        {210, 120, 75},  {230, 180, 150}, {290, 170, 165}, {215, 215, 160}, {210, 155, 70}, {140, 135, 105},
        {185, 160, 125}, {195, 140, 140}, {220, 170, 165}, {180, 140, 130}, {155, 150, 85}, {170, 140, 85}};
    QStringList out;
    for (const auto& d : dims)
        out.append(tables::volumeText(QString::number(d[0]), QString::number(d[1]), QString::number(d[2]),
                                      plat::FormatSettings{}));
    return out;
}

// Tables of loads (volume texts) and containers ("limit/count" texts).
struct Instance {
    GridCells s1{tables::kLoadColumns}, s2{tables::kContainerColumns};
    std::int32_t L = 0, C = 0;
    std::vector<double> volumes{0.0};
    std::vector<literal::Box> boxes;

    Instance(const QStringList& loads, const QStringList& containers) {
        for (const QString& v : loads) {
            ++L;
            s1.ref(tables::kLoadName, L) = QStringLiteral("L%1").arg(L);
            s1.ref(tables::kVolume, L) = v;
            volumes.push_back(v.isEmpty() ? 0.0 : v.toDouble());
        }
        for (const QString& box : containers) {
            ++C;
            const QStringList parts = box.split('/');
            s2.ref(tables::kContainerName, C) = QStringLiteral("C%1").arg(C);
            s2.ref(tables::kVolumeLimit, C) = parts[0];
            s2.ref(tables::kLoadLimit, C) = parts[1];
            boxes.push_back({parts[0].toDouble(), parts[1].toInt()});
        }
    }
};

// Running mean and variance.
struct Stat {
    double n = 0, mean = 0, m2 = 0;
    void add(double x) {
        ++n;
        const double d = x - mean;
        mean += d / n;
        m2 += d * (x - mean);
    }
    double variance() const { return n > 1 ? m2 / (n - 1) : 0; }
};

// Whether two sample means agree within five standard errors of their difference.
bool agree(const Stat& a, const Stat& b, QString& why) {
    const double se = std::sqrt(a.variance() / a.n + b.variance() / b.n);
    const double diff = std::abs(a.mean - b.mean);
    why = QStringLiteral("%1 against %2, standard error %3")
              .arg(a.mean, 0, 'g', 8)
              .arg(b.mean, 0, 'g', 8)
              .arg(se);
    return se == 0 ? diff == 0 : diff <= 5 * se;
}

// Every placed load once, no container over either limit, and a complete
// attempt placed every load.
void checkAttempt(const QVector<LoadedContainer>& boxes, const std::vector<std::int32_t>& order, std::int32_t L,
                  bool complete) {
    std::vector<int> seen(size_t(L) + 1);
    for (std::int32_t b : order) {
        QVERIFY(b >= 1 && b <= L);
        QCOMPARE(++seen[size_t(b)], 1);
    }
    qsizetype placed = 0;
    for (const LoadedContainer& k : boxes) {
        QVERIFY(k.loadCount <= k.loadLimit);
        QVERIFY(k.loadedVolume <= k.volumeLimit);
        placed += k.loadCount;
    }
    QCOMPARE(placed, qsizetype(order.size()));
    QCOMPARE(complete, qsizetype(L) == placed);
}

std::vector<std::int32_t> loadsIn(const LoadedContainer& box, const GridCells& s1, std::int32_t L) {
    std::vector<std::int32_t> out;
    for (std::int32_t s = 0; s < box.loadCount; ++s)
        for (std::int32_t b = 1; b <= L; ++b)
            if (s1.at(tables::kLoadName, b) == box.loads[s].name) out.push_back(b);
    return out;
}
}  // namespace

class TestSearcher : public QObject {
    Q_OBJECT

private slots:
    void sameDistributionAsDrawByDraw_data() {
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("sample") << sampleVolumes() << repeated("10.5/4", 7);
        QTest::newRow("999 of 1, one per container: the budget ends every attempt")
            << repeated("1", 999) << repeated("1/1", 999);
        QTest::newRow("999 of 1, roomy containers: the budget decides")
            << repeated("1", 999) << repeated("400/400", 3);
        QTest::newRow("tight volumes")
            << QStringList{"3", "3", "2", "2", "2", "4", "4"} << QStringList{"10/3", "10/4"};
        QTest::newRow("containers with load limit 0")
            << repeated("1", 6) << QStringList{"100/0", "3/3", "3/3", "100/0"};
        QTest::newRow("loads of volume 0")
            << QStringList{"0", "", "1", "1", "0"} << QStringList{"0/2", "2/2", "1/1"};
        QTest::newRow("one load fits nowhere") << QStringList{"6", "1", "1"} << QStringList{"5/5", "5/5"};
        QTest::newRow("many misses per load")
            << repeated("1", 40) << (QStringList{"40/40"} + repeated("1000/0", 9));
    }

    // Success rate, loads placed and the load count of the first container
    // of the sampler's attempts against those of the draw-by-draw search,
    // with fixed seeds; every attempt within both limits.
    void sameDistributionAsDrawByDraw() {
        QFETCH(QStringList, loads);
        QFETCH(QStringList, boxes);
        const Instance in(loads, boxes);
        constexpr int attempts = 20000;

        // The oracle's ten thousand draws per attempt are the slow part of
        // this test: spread them over the cores, one seed each.
        const int threads = std::max(1, int(std::thread::hardware_concurrency()));
        struct Figures {
            bool complete;
            double placed, first;
        };
        std::vector<std::vector<Figures>> runs(static_cast<size_t>(threads));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&in, &runs, t, threads] {
                literal::Search oracle(in.volumes, in.boxes, 20261217 + std::uint64_t(t));
                for (int i = t; i < attempts; i += threads) {
                    const literal::Attempt a = oracle.attempt();
                    runs[size_t(t)].push_back(
                        {a.complete, double(a.order.size()), double(a.contents[0].size())});
                }
            });
        for (std::thread& w : workers) w.join();
        Stat oracleSuccess, oraclePlaced, oracleFirst;
        for (const auto& run : runs)
            for (const Figures& f : run) {
                oracleSuccess.add(f.complete);
                oraclePlaced.add(f.placed);
                oracleFirst.add(f.first);
            }
        QCOMPARE(oracleSuccess.n, double(attempts));

        Stat success, placed, first;
        FixedTableSource source(in.s1, in.s2);
        SearchSampler sampler(source, plat::FormatSettings{}, 4711);
        for (int i = 0; i < attempts; ++i) {
            const bool complete = sampler.attempt(in.L, in.C);
            success.add(complete);
            placed.add(sampler.placedCount());
            // The listing is built from these; checking each would be slow
            // for 999 loads, so every successful attempt and a spread of others.
            if (complete || i % 97 == 0) {
                const QVector<LoadedContainer> result = sampler.containers();
                checkAttempt(result, sampler.placedOrder(), in.L, complete);
                QCOMPARE(result[0].loadCount, sampler.loadsIn(0));
            }
            first.add(sampler.loadsIn(0));
        }
        QString why;
        QVERIFY2(agree(success, oracleSuccess, why), qPrintable("success rate: " + why));
        QVERIFY2(agree(placed, oraclePlaced, why), qPrintable("loads placed: " + why));
        QVERIFY2(agree(first, oracleFirst, why), qPrintable("loads in the first container: " + why));
    }

    // The listed attempt carries names and volumes as read when placed, and
    // the loads of each container in the order of placing.
    void listingFollowsThePlacements() {
        const Instance in({"1", "2", "3", ""}, {"3/2", "10/1", "10/5"});
        FixedTableSource source(in.s1, in.s2);
        SearchSampler sampler(source, plat::FormatSettings{}, 99);
        for (int i = 0; i < 200; ++i) {
            const bool complete = sampler.attempt(in.L, in.C);
            const QVector<LoadedContainer> boxes = sampler.containers();
            checkAttempt(boxes, sampler.placedOrder(), in.L, complete);
            QCOMPARE(boxes.size(), 3);
            QCOMPARE(boxes[0].loads.size(), 2);
            QCOMPARE(boxes[1].loads.size(), 1);
            QCOMPARE(boxes[2].loads.size(), 4);  // no more slots than loads
            std::vector<std::int32_t> fromBoxes;
            for (const LoadedContainer& k : boxes) {
                double total = 0;
                for (std::int32_t s = 0; s < k.loadCount; ++s) {
                    const std::int32_t b = k.loads[s].name.mid(1).toInt();
                    QCOMPARE(k.loads[s].volume, in.volumes[size_t(b)]);
                    total = k.loads[s].volume + total;
                }
                QCOMPARE(k.loadedVolume, total);
                for (std::int32_t b : loadsIn(k, in.s1, in.L)) fromBoxes.push_back(b);
            }
            std::vector<std::int32_t> order = sampler.placedOrder();
            std::sort(order.begin(), order.end());
            std::sort(fromBoxes.begin(), fromBoxes.end());
            QCOMPARE(fromBoxes, order);
        }
    }

    void conversionErrors_data() { addConversionErrorRows(); }
    // A container limit that does not convert ends the search with the
    // runtime's message, from the sampler and from the pool alike.
    void conversionErrors() {
        QFETCH(QString, limit);
        QFETCH(QString, count);
        QFETCH(QString, message);
        const Instance in({"1", "1"}, {"10/5", limit + "/" + count});
        FixedTableSource source(in.s1, in.s2);
        SearchSampler sampler(source, plat::FormatSettings{}, 1);
        try {
            sampler.attempt(in.L, in.C);
            QFAIL("no error");
        } catch (const plat::RtlError& e) {
            QCOMPARE(e.message(), message);
        }
        SearchPool pool(in.L, in.C, in.s1, in.s2, plat::FormatSettings{}, 1, {.searchers = 3});
        pool.start();
        try {
            pool.outcome();
            QFAIL("no error");
        } catch (const plat::RtlError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    // Edits reach the sampler at the start of an attempt (container limits)
    // and at the fit test (a load's name and volume).
    void samplerSeesEdits() {
        Instance in({"6"}, {"5/5", "5/5"});
        class EditedSource : public TableSource {
        public:
            EditedSource(const GridCells& s1, const GridCells& s2) {
                s1_ = s1;
                s2_ = s2;
                version_ = 1;
            }
            void refresh() override {
                if (pending) {
                    s1_ = next1;
                    s2_ = next2;
                    ++version_;
                    pending = false;
                }
            }
            GridCells next1, next2;
            bool pending = false;
        } source(in.s1, in.s2);
        SearchSampler sampler(source, plat::FormatSettings{}, 5);
        QVERIFY(!sampler.attempt(in.L, in.C));
        QCOMPARE(sampler.placedCount(), 0);

        source.next1 = in.s1;
        source.next2 = in.s2;
        source.next2.ref(tables::kVolumeLimit, 2) = "7";
        source.next1.ref(tables::kLoadName, 1) = "Renamed";
        source.next1.ref(tables::kVolume, 1) = "6.5";
        source.pending = true;
        QVERIFY(sampler.attempt(in.L, in.C));
        const QVector<LoadedContainer> boxes = sampler.containers();
        QCOMPARE(boxes[1].volumeLimit, 7.0);
        QCOMPARE(boxes[1].loads[0].name, QStringLiteral("Renamed"));
        QCOMPARE(boxes[1].loads[0].volume, 6.5);
    }

    // The pool ends with a complete attempt when there is one to find.
    void poolFindsAnAssignment_data() {
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("searchers");
        QTest::newRow("sample, one searcher") << sampleVolumes() << repeated("10.5/4", 7) << 1;
        QTest::newRow("sample, four searchers") << sampleVolumes() << repeated("10.5/4", 7) << 4;
        QTest::newRow("one per core") << QStringList{"1", "1", "1"} << QStringList{"3/3"} << 0;
    }
    void poolFindsAnAssignment() {
        QFETCH(QStringList, loads);
        QFETCH(QStringList, boxes);
        QFETCH(int, searchers);
        const Instance in(loads, boxes);
        for (int round = 0; round < 20; ++round) {
            SearchPool pool(in.L, in.C, in.s1, in.s2, plat::FormatSettings{}, std::uint64_t(round + 1),
                            {.searchers = searchers});
            QCOMPARE(pool.searchers(), searchers > 0 ? searchers : SearchPool::defaultSearchers());
            pool.start();
            const SearchOutcome out = pool.outcome();
            QVERIFY(out.complete);
            QVERIFY(out.attempts >= 1);
            QCOMPARE(out.containers.size(), in.C);
            checkAttempt(out.containers, out.placedOrder, in.L, true);
        }
    }

    // A stop, from the pool's own stop() or the caller's flag, lands at any
    // moment, also before the first attempt: the searchers end their running
    // attempts and the last one is listed.
    void poolStopsAnywhere_data() {
        QTest::addColumn<bool>("byFlag");
        QTest::newRow("stop()") << false;
        QTest::newRow("stop flag") << true;
    }
    void poolStopsAnywhere() {
        QFETCH(bool, byFlag);
        const Instance in({"1", "6"}, {"5/5", "5/5"});
        for (int round = 0; round < 200; ++round) {
            std::stop_source flag;
            SearchPool pool(in.L, in.C, in.s1, in.s2, plat::FormatSettings{}, std::uint64_t(round),
                            {.searchers = 3, .stop = flag.get_token()});
            pool.start();
            if (round % 2) std::this_thread::yield();
            if (round % 4 == 3) QVERIFY(!pool.wait(std::chrono::milliseconds(1)));
            if (byFlag)
                flag.request_stop();
            else
                pool.stop();
            const SearchOutcome out = pool.outcome();
            QVERIFY(!out.complete);
            if (out.attempts == 0) {
                QVERIFY(out.containers.isEmpty());
            } else {
                checkAttempt(out.containers, out.placedOrder, in.L, false);
                QCOMPARE(out.placedOrder, std::vector<std::int32_t>{1});
            }
            QVERIFY(pool.finished());
        }
    }

    // The pool lists what the one-by-one search would: a complete attempt
    // distributed as the complete attempts of a single sampler, whichever
    // searcher found it first.
    void poolListsLikeOneByOne() {
        const Instance in({"3", "3", "2", "2", "2", "4", "4"}, {"10/3", "10/4"});
        // Which loads share the first container, as one number.
        const auto signature = [](const LoadedContainer& box) {
            double sum = 0;
            for (std::int32_t s = 0; s < box.loadCount; ++s) sum += box.loads[s].name.mid(1).toInt();
            return sum;
        };
        Stat single;
        FixedTableSource source(in.s1, in.s2);
        SearchSampler sampler(source, plat::FormatSettings{}, 31);
        while (single.n < 3000)
            if (sampler.attempt(in.L, in.C)) single.add(signature(sampler.containers()[0]));

        Stat pooled;
        for (int run = 0; run < 1500; ++run) {
            SearchPool pool(in.L, in.C, in.s1, in.s2, plat::FormatSettings{}, std::uint64_t(run) + 1,
                            {.searchers = 3, .priority = engine::ThreadPriority::Normal});
            pool.start();
            const SearchOutcome out = pool.outcome();
            QVERIFY(out.complete);
            pooled.add(signature(out.containers[0]));
        }
        QString why;
        QVERIFY2(agree(pooled, single, why), qPrintable(why));
    }

    // Tables published while the searchers run are taken up: a copy in which
    // the load fits ends the search, with the new name and volume listed.
    void poolTakesPublishedTables() {
        Instance in({"6"}, {"5/5", "5/5"});
        for (int round = 0; round < 20; ++round) {
            SearchPool pool(in.L, in.C, in.s1, in.s2, plat::FormatSettings{}, std::uint64_t(round),
                            {.searchers = 2});
            pool.start();
            QVERIFY(!pool.wait(std::chrono::milliseconds(round % 3)));
            GridCells s1 = in.s1, s2 = in.s2;
            s1.ref(tables::kLoadName, 1) = "Renamed";
            s1.ref(tables::kVolume, 1) = "4";
            pool.publish(s1, in.s2);
            s2.ref(tables::kVolumeLimit, 1) = "7";
            pool.publish(in.s1, s2);
            pool.publish(s1, s2);
            QVERIFY(pool.wait(std::chrono::seconds(20)));
            const SearchOutcome out = pool.outcome();
            QVERIFY(out.complete);
            checkAttempt(out.containers, out.placedOrder, in.L, true);
            const LoadedContainer& k = out.containers[out.containers[0].loadCount ? 0 : 1];
            // Whichever copy the placing attempt read, name and volume belong together.
            QVERIFY(k.loads[0].name == "Renamed" ? k.loads[0].volume == 4.0 : k.loads[0].volume == 6.0);
        }
    }
};

QTEST_APPLESS_MAIN(TestSearcher)
#include "tst_searcher.moc"
