// The main function of the tests that start the real program: the app keeps its support folder
// under the data home, so each run gets a private, temporary one and starts as a first start.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

namespace qv::test {

inline int runWithPrivateDataHome(int argc, char** argv) {
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The same with a private home folder around the data home, for tests that must not see anything of
// the user's home at all.
inline int runWithPrivateHome(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace qv::test
