#pragma once
// Test support: container limits that do not convert, with the runtime's
// message each ends a search with.
#include <QtTest>

// Columns limit, count (the second container's volume and load limit) and
// message, one row a case.
inline void addConversionErrorRows() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty load limit") << "5"
                                      << ""
                                      << "'' is not a valid integer value";
    QTest::newRow("word as volume limit") << "five"
                                          << "1"
                                          << "'five' is not a valid floating point value";
    QTest::newRow("negative load limit") << "5"
                                         << "-1"
                                         << "Range check error";
}
