#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

class BundleInfo : public ::testing::Test {
protected:
    ~BundleInfo() override { Bundle::resetMainForTesting(); }
};

TEST_F(BundleInfo, TheBuildWritesTheInfoFileBesideTheProgram) {
    // Test programs have no Info file beside them; the build tree's is found.
    Bundle::resetMainForTesting();
    const Bundle& bundle = Bundle::main();
    EXPECT_EQ(bundle.infoFile(), std::filesystem::path(VESTAGON_BINARY_DIR) / "Kestrane/app/Vestagon.info.json");
    EXPECT_EQ(bundle.identifier(), "com.quorix.vestagon");
    EXPECT_TRUE(bundle.shortVersion());
    EXPECT_TRUE(bundle.buildNumber());
    for (const char* key : {"AlertsBaseURL", "GoogleClientID", "VestagonDistribution"})
        EXPECT_TRUE(bundle.string(key)) << key;
    // The build's switches are Booleans, not texts.
    EXPECT_TRUE(bundle.flag("VestagonIPhoneTurnOnSoon").has_value());
    EXPECT_FALSE(bundle.string("VestagonIPhoneTurnOnSoon"));
    EXPECT_FALSE(bundle.flag("VestagonDistribution").has_value());
    EXPECT_EQ(&Bundle::main(), &bundle);  // read once
}

TEST_F(BundleInfo, TheVariableNamesAnotherFile) {
    testsupport::TempDir dir;
    auto file = dir / "info.json";
    ASSERT_TRUE(writeFileAtomically(file, std::string_view(R"({"CFBundleVersion": 42, "GoogleClientID": "id"})")));
    testsupport::ScopedEnv env(Bundle::infoFileVariable, file.string());
    Bundle::resetMainForTesting();
    EXPECT_EQ(Bundle::main().infoFile(), file);
    EXPECT_FALSE(Bundle::main().buildNumber());  // not a text
    EXPECT_EQ(Bundle::main().string("GoogleClientID"), "id");
    EXPECT_FALSE(Bundle::main().shortVersion());

    ASSERT_TRUE(writeFileAtomically(file, std::string_view("[1]")));
    Bundle::resetMainForTesting();
    ScopedLogCapture capture;
    EXPECT_TRUE(Bundle::main().infoDictionary().empty());
    EXPECT_TRUE(capture.contains("no JSON object"));
}

}  // namespace
