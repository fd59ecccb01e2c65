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

}  // namespace qv::test
