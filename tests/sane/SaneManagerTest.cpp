// The manager's protocol, called directly: the triplets it refuses, the identities of the
// devices, the default source kept between runs, and the pixel-type capability.
#include <cstring>

#include <dlfcn.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>

#include "SaneTestSupport.h"

namespace vantorel::test {
namespace {

// The installed manager, loaded beside the wrapper and driven by hand.
class SaneManagerTest : public TSaneTestBase {
protected:
    // Loads the installed manager from the test folder after the base set-up and resolves
    // DSM_Entry; every Call goes through FEntry, so nothing can be called before this has run.
    void SetUp() override
    {
        TSaneTestBase::SetUp();
        FLibrary = ::dlopen((Folder / "TWAIN_32.DLL").c_str(), RTLD_NOW | RTLD_LOCAL);
        FEntry = reinterpret_cast<DSMENTRYPROC>(::dlsym(FLibrary, "DSM_Entry"));
    }
    void TearDown() override
    {
        // Closes the manager before the library is unloaded; the result is ignored, so tests that
        // closed it themselves end the same way.
        Close();
        ::dlclose(FLibrary);
        TSaneTestBase::TearDown();
    }
    TW_UINT16 Call(bool toSource, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data)
    {
        // App is always the origin; toSource picks Source as destination, while a null destination
        // addresses the manager itself.
        return FEntry(&App, toSource ? &Source : nullptr, dg, dat, msg, data);
    }
    TW_UINT16 Condition(bool ofSource)
    {
        // The preset 0xEEEE in ConditionCode makes a call that never writes the status fail the
        // comparison instead of passing as TWCC_SUCCESS.
        TW_STATUS status{0xEEEE, 0};
        Call(ofSource, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    TW_UINT16 Open()
    {
        TW_HANDLE parent = reinterpret_cast<TW_HANDLE>(Handle);
        return Call(false, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
    }
    TW_UINT16 Close()
    {
        TW_HANDLE parent = nullptr;
        return Call(false, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
    }
    TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY &identity)
    {
        return Call(false, DG_CONTROL, DAT_IDENTITY, msg, &identity);
    }
    TW_UINT16 PixelType(TW_UINT16 msg = MSG_GETCURRENT)
    {
        // MSG_GET answers with an enumeration and MSG_GETCURRENT with a single value, so ConType
        // decides where the result is read.
        TW_CAPABILITY capability{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
        Call(true, DG_CONTROL, DAT_CAPABILITY, msg, &capability);
        const auto *data = static_cast<const std::uint8_t *>(GlobalLock(capability.hContainer));
        // After the two-byte item type, a one-value container holds the item at byte 2 and an
        // enumeration holds NumItems then CurrentIndex at byte 6; only the low byte is read,
        // enough for the values 0 to 2 compared here.
        TW_UINT16 type = capability.ConType == TWON_ONEVALUE ? data[2] : data[6]; // the item, or CurrentIndex
        // The container returned by the source is the caller's to free.
        GlobalFree(capability.hContainer);
        return type;
    }
    // Answers the selection dialog with a row (or none) and a button, noting what it listed.
    void AnswerSelection(int row, QDialogButtonBox::StandardButton button, QStringList &listed)
    {
        // Drive hands the step to the dialog named "SaneSelectDialog" once it appears, so this
        // must be called before the call that opens the selection.
        Drive({[=, &listed](QDialog *dialog) {
                  auto *list = dialog->findChild<QListWidget *>("SourceList");
                  for (int i = 0; i < list->count(); ++i)
                      listed.push_back(list->item(i)->text());
                  // Row -1 leaves nothing selected.
                  list->setCurrentRow(row);
                  auto *buttons = dialog->findChild<QDialogButtonBox *>();
                  // Ok must be enabled exactly when the list has entries.
                  EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->isEnabled(), list->count() > 0);
                  buttons->button(button)->click();
                  return true;
              }},
              "SaneSelectDialog");
    }
    std::string StoredDefault() const
    {
        // The default is stored as the SANE device name and a newline, as in "test:1\n".
        return ReadFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/vantorel/twainsource");
    }

    // Both identities start zeroed; opening the manager fills App, and MSG_OPENDS fills Source, a
    // zeroed one naming the default source.
    TW_IDENTITY App{}, Source{};
    void *FLibrary = nullptr;
    DSMENTRYPROC FEntry = nullptr;
};

TEST_F(SaneManagerTest, TripletsOutOfSequenceAreRefusedAndChangeNothing)
{
    // The rows run in order and each relies on the state the ones before it left, such as one
    // source being open when a second is refused.
    TW_HANDLE parent = reinterpret_cast<TW_HANDLE>(Handle), dib = nullptr;
    TW_IDENTITY unknown{}, second{};
    std::strcpy(unknown.ProductName, "no such scanner");
    TW_USERINTERFACE ui{1, 0, parent};
    // TWMessage is preset so the check after the loop proves the source wrote MSG_NULL.
    TW_EVENT event{nullptr, 0xEEEE};
    TW_CAPABILITY set{ICAP_PIXELTYPE, TWON_ONEVALUE, nullptr}, units{ICAP_UNITS, TWON_DONTCARE16, nullptr};
    const struct {
        const char *Description;
        bool ToSource; // else to the manager; whose DAT_STATUS tells the condition
        TW_UINT32 DG;
        TW_UINT16 DAT, MSG;
        void *Data;
        TW_UINT16 Result, Condition;
    } calls[] = {
        {"the default before opening", false, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &second, 1, TWCC_SEQERROR},
        {"opening", false, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent, 0, TWCC_SUCCESS},
        {"opening again", false, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent, 1, TWCC_SEQERROR},
        {"an unknown source", false, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &unknown, 1, TWCC_NODS},
        {"the default source", false, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &Source, 0, TWCC_SUCCESS},
        {"a second source", false, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &second, 1, TWCC_MAXCONNECTIONS},
        {"closing one not open", false, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &second, 1, TWCC_BADDEST},
        {"a capability it lacks", true, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &units, 1, TWCC_CAPUNSUPPORTED},
        {"enabling", true, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui, 0, TWCC_SUCCESS},
        {"a setting while enabled", true, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &set, 1, TWCC_SEQERROR},
        {"a transfer before a scan", true, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib, 1, TWCC_SEQERROR},
        {"closing it enabled", false, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &Source, 1, TWCC_SEQERROR},
        {"an event with no news", true, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event, TWRC_NOTDSEVENT, 0},
        {"closing the manager closes the source", false, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent, 0, 0},
        {"the default after closing", false, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &second, 1, TWCC_SEQERROR},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.Description);
        EXPECT_EQ(Call(c.ToSource, c.DG, c.DAT, c.MSG, c.Data), c.Result);
        EXPECT_EQ(Condition(c.ToSource), c.Condition);
    }
    // The manager gave the application the id 1 when it was opened.
    EXPECT_EQ(App.Id, 1u);
    EXPECT_EQ(event.TWMessage, MSG_NULL);
    // Closing the manager while the source was enabled must also remove the source's dialog.
    EXPECT_EQ(FindDialog("SaneSourceDialog"), nullptr);
}

TEST_F(SaneManagerTest, DevicesGetUniqueNamesAndTheChosenOneStaysTheDefault)
{
    // Two test devices share one model, so the second is listed with " (2)" to keep names unique.
    ConfigureSane("number_of_devices 2\n");
    QStringList listed;
    AnswerSelection(1, QDialogButtonBox::Ok, listed);
    EXPECT_EQ(TWAIN_SelectImageSource(Handle), 1);
    EXPECT_EQ(listed, (QStringList{"frontend-tester", "frontend-tester (2)"}));
    EXPECT_EQ(StoredDefault(), "test:1\n");

    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Identity(MSG_OPENDS, Source), TWRC_SUCCESS);
    EXPECT_STREQ(Source.ProductName, "frontend-tester (2)");
    EXPECT_STREQ(Source.Manufacturer, "Noname");
    EXPECT_STREQ(Source.ProductFamily, "virtual device");
    // Protocol 1.6 reads as 106.
    EXPECT_EQ(Source.ProtocolMajor * 100 + Source.ProtocolMinor, 106);
    EXPECT_EQ(TW_UINT32{Source.SupportedGroups}, DG_CONTROL | DG_IMAGE);
    TW_USERINTERFACE ui{1, 0, nullptr};
    ASSERT_EQ(Call(true, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(FindDialog("SaneSourceDialog")->findChild<QLabel *>("DeviceLabel")->text(), "virtual device (test:1)");
    TW_IDENTITY chosen{};
    // Cancelling this second selection must leave the stored default as it was.
    AnswerSelection(0, QDialogButtonBox::Cancel, listed);
    EXPECT_EQ(Identity(MSG_USERSELECT, chosen), TWRC_CANCEL);
    EXPECT_EQ(StoredDefault(), "test:1\n");
    Close();

    // The stored device gone, the first one is the default; without devices there is none.
    ConfigureSane();
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(Identity(MSG_GETDEFAULT, chosen), TWRC_SUCCESS);
    EXPECT_STREQ(chosen.ProductName, "frontend-tester");
    Close();
    // No devices at all: the selection lists nothing and Ok stays disabled.
    ConfigureSane({}, "\n");
    listed.clear();
    AnswerSelection(-1, QDialogButtonBox::Cancel, listed);
    EXPECT_EQ(TWAIN_SelectImageSource(Handle), 0);
    EXPECT_TRUE(listed.isEmpty());
}

TEST_F(SaneManagerTest, OnlyTheFirstDevicesOfAHugeListingAreOffered)
{
    // The fake helper replaces the installed one in the folder the manager starts its helper from.
    std::filesystem::copy_file(FAKE_SANE_HELPER, Folder / "vantorel-sane-helper",
                               std::filesystem::copy_options::overwrite_existing);
    WriteFile(Folder / "behaviours", "many-devices"); // a thousand of them
    QStringList listed;
    AnswerSelection(0, QDialogButtonBox::Cancel, listed);
    EXPECT_EQ(TWAIN_SelectImageSource(Handle), 0);
    // Of the thousand listed devices, 256 reach the dialog.
    EXPECT_EQ(listed.size(), 256);
}

TEST_F(SaneManagerTest, APixelTypeSetKeepsTheCurrentTypeWhenAllowedElseTakesTheFirst)
{
    const TW_UINT32 none = TWON_DONTCARE32;
    const struct {
        const char *Description;
        std::string Conf;
        TW_UINT16 ConType, ItemType;
        std::vector<TW_UINT32> Items;
        TW_UINT32 CurrentIndex;
        TW_UINT16 Result, Before, After; // Before: the type the device's settings give
    } cases[] = {
        {"the current type allowed", "", TWON_ENUMERATION, TWTY_UINT16, {0, 1, 2}, none, 0, 2, 2},
        {"the current type left out", "", TWON_ENUMERATION, TWTY_UINT16, {1, 0}, none, 0, 2, 1},
        {"one value", "", TWON_ONEVALUE, TWTY_UINT16, {1}, 0, 0, 2, 1},
        {"grey of one bit is black and white",
         "mode Gray\ndepth 1\n",
         TWON_ENUMERATION,
         TWTY_UINT16,
         {2, 1},
         none,
         0,
         0,
         2},
        {"only types the device lacks", "", TWON_ENUMERATION, TWTY_UINT16, {3, 4}, none, 1, 2, 2},
        {"items that are not 16 bits", "", TWON_ENUMERATION, TWTY_UINT32, {0, 1}, none, 1, 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Description);
        ConfigureSane(c.Conf);
        ASSERT_EQ(Open(), TWRC_SUCCESS);
        // Source is reset each time so the default device is opened afresh after the manager was
        // closed.
        ASSERT_EQ(Identity(MSG_OPENDS, Source = {}), TWRC_SUCCESS);
        EXPECT_EQ(PixelType(MSG_GET), c.Before); // the index in the list of all three
        // The items are held as 32-bit values and the first itemSize bytes of each are copied into
        // the container.
        const std::size_t itemSize = c.ItemType == TWTY_UINT32 ? 4 : 2;
        // 14 is the enumeration header: two bytes of item type and three four-byte fields,
        // NumItems, CurrentIndex and DefaultIndex; for {1, 0} of 16 bits the block is 18 bytes
        // with items at 14 and 16.
        TW_HANDLE block = GlobalAlloc(14 + c.Items.size() * itemSize);
        auto *data = static_cast<std::uint8_t *>(GlobalLock(block));
        const TW_UINT32 header[3] = {static_cast<TW_UINT32>(c.Items.size()), c.CurrentIndex, c.CurrentIndex};
        std::memcpy(data, &c.ItemType, 2);
        // A one-value container holds just the type and a four-byte item, so the header and item
        // loop are skipped for it.
        std::memcpy(data + 2, c.ConType == TWON_ONEVALUE ? &c.Items[0] : header, c.ConType == TWON_ONEVALUE ? 4 : 12);
        for (std::size_t i = 0; c.ConType != TWON_ONEVALUE && i < c.Items.size(); ++i)
            std::memcpy(data + 14 + i * itemSize, &c.Items[i], itemSize);
        TW_CAPABILITY set{ICAP_PIXELTYPE, c.ConType, block};
        // Worked case: the device is grey (2) and the items {1, 0} leave grey out, so the set
        // succeeds and the current type becomes the first item, 1; with {3, 4} nothing is allowed,
        // the set fails and grey remains.
        EXPECT_EQ(Call(true, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &set), c.Result);
        // A refused set must report TWCC_BADVALUE.
        EXPECT_EQ(Condition(true), c.Result == TWRC_SUCCESS ? TWCC_SUCCESS : TWCC_BADVALUE);
        EXPECT_EQ(PixelType(), c.After);
        GlobalFree(block); // the application's container stays the application's
        Close();
    }
}

} // namespace
} // namespace vantorel::test
