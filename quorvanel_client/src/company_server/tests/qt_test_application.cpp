/*
 * Registers a global gtest environment that makes one QCoreApplication before the tests and
 * destroys it after them.
 */
#include "qt_test_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

namespace {

class QtApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    // argc and argv are members because QCoreApplication keeps referring to them for as long as it
    // lives.
    int argc_ = 1;
    char name_[16] = "company_server";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
