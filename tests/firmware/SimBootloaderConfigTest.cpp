// The simulated bootloader as the installation's JSON configuration gives it.
#include "support/SimConfig.h"

#include <gtest/gtest.h>

namespace sim_bootloader_config_test {

// Parses installation JSON from strings and checks both outcomes: a full bootloader entry must
// arrive field by field in the module's structure, and a faulty one must give no modules and an
// error text. The ASSERT lines guard the dereferences and indexing after them.
TEST(SimBootloaderConfig, ReadsProcessorsFlashAndBootState)
{
    QString error;
    const auto modules = sim::ParseInstallationConfig(R"({ "modules": [
        { "type": 50, "addresses": ["0x31"],
          "bootloader": { "value": "0x0A0B", "inBoot": true,
            "processors": [ { "id": "0xE047", "writeRanges": [["0x800", "0x83F"]], "flash": { "0x800": "01 02 03" } },
                            { "id": "0x6061", "variant": 1, "blockWrites": true } ] } } ] })",
                                                      &error);
    ASSERT_TRUE(modules) << error.toStdString();
    const auto &boot = modules->front().bootloader;
    ASSERT_TRUE(boot.has_value());
    EXPECT_EQ(boot->value, 0x0A0B);
    EXPECT_TRUE(boot->inBoot);
    ASSERT_EQ(boot->processors.size(), 2u);
    // Spare high bits keep the family: block writes, the build in digits.
    const sim::BootProcessor &main = boot->processors[0];
    EXPECT_EQ(main.id, 0xE047);
    EXPECT_EQ(main.variant, -1);
    EXPECT_TRUE(main.blockWrites);
    EXPECT_EQ(main.buildForm, sim::BuildForm::DecimalDigits);
    EXPECT_EQ(main.writeRanges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x800, 0x83F}}));
    EXPECT_EQ(main.FlashAt(0x800), 0x01);
    EXPECT_EQ(main.FlashAt(0x802), 0x03);
    // The JSON gives three bytes from 0x800, so 0x802 is the last one. 0x803 lies within the write
    // range but was given no byte, and reads 0xFF.
    EXPECT_EQ(main.FlashAt(0x803), 0xFF);
    const sim::BootProcessor &second = boot->processors[1];
    EXPECT_EQ(second.variant, 1);
    EXPECT_TRUE(second.blockWrites); // the family's word writes overridden
}

TEST(SimBootloaderConfig, RefusesWhatItDoesNotKnow)
{
    // The documents hold an empty processor list, the unknown key "processor", and flash text of a
    // single digit. Only a refusal with some error text is asked for, not which fault was
    // reported.
    for (const char *json :
         {R"({ "modules": [ { "type": 50, "addresses": [1], "bootloader": { "processors": [] } } ] })",
          R"({ "modules": [ { "type": 50, "addresses": [1], "bootloader": { "processor": [] } } ] })",
          R"({ "modules": [ { "type": 50, "addresses": [1], "bootloader": { "processors": [ { "id": 1, "flash": { "0x10": "0" } } ] } } ] })"}) {
        // Made anew for each document, so a message left by the one before cannot satisfy the
        // check below.
        QString error;
        EXPECT_FALSE(sim::ParseInstallationConfig(json, &error)) << json;
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace sim_bootloader_config_test
