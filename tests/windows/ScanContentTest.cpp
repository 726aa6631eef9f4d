// The scanner window's content driving whole scans: the scan button starting and cancelling, the status
// line and its colours through a scan's life, and closing in the middle of a rescan.
#include "windows/QuelvoraPluginScannerContent.h"
#include "tests/scanning/WholeScanSupport.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"

using namespace quelvora::test;

namespace
{
    // Looks through the direct children in order and returns the first whose dynamic type fits, so
    // subclasses match as well. It throws when there is none, which fails the test at once instead
    // of handing back a null pointer.
    template <typename ComponentType>
    ComponentType& childOf (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return *found;

        throw std::runtime_error ("no such child");
    }

    // The tooltip identifies the button because its caption switches between "Scan Plug-ins" and
    // "Cancel Scan" while a test runs.
    juce::TextButton& scanButton (juce::Component& content)
    {
        for (auto* child : content.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getTooltip() == "Scan for new plugins")
                return *button;

        throw std::runtime_error ("no scan button");
    }
    juce::ToggleButton& rescanToggle (juce::Component& content) { return childOf<juce::ToggleButton> (content); }
    // This takes the first label among the children, so it relies on the status line coming before
    // other labels.
    juce::Label& statusLabel (juce::Component& content) { return childOf<juce::Label> (content); }

    juce::Colour statusColour (juce::Component& content)
    {
        return statusLabel (content).findColour (juce::Label::textColourId);
    }

    juce::Colour role (QuelvoraDesign::ColourRole r) { return QuelvoraPluginUITheme::roleColour (r); }

    /** Runs the message loop until the condition holds or the time is up. */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // The condition is tested before each 20 ms slice, so one that already holds costs no
        // wait. Dispatching instead of sleeping lets the messages and timers of this thread run,
        // which the content needs to make progress.
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        return condition();
    }

    bool statusReads (juce::Component& content, const juce::String& text)
    {
        return statusLabel (content).getText() == text;
    }

    class ScanContentTest : public WholeScanTest {};
}

TEST_F (ScanContentTest, CompletedScanReportsTheCatalogueCount)
{
    installVst3 ("QuelvoraTestInstrument");
    QuelvoraPluginScannerContent content (*scanner);

    EXPECT_TRUE (statusReads (content, "Ready to scan."));
    EXPECT_EQ (statusColour (content), role (QuelvoraDesign::textSecondary));

    // Calling onClick directly runs the handler inside this call. No message is dispatched before
    // the checks below, so they see what the click itself set.
    scanButton (content).onClick();

    EXPECT_EQ (scanButton (content).getButtonText(), "Cancel Scan");
    EXPECT_TRUE (statusReads (content, "Starting scan..."));
    EXPECT_EQ (statusColour (content), role (QuelvoraDesign::accentPrimary));
    EXPECT_FALSE (rescanToggle (content).isEnabled());

    // Just the start of the text is awaited, since the count is not known yet. The 30 seconds are
    // an upper limit, and on a timeout the message shows where the status line stopped.
    ASSERT_TRUE (pumpUntil ([&] { return statusLabel (content).getText().startsWith ("Scan complete."); }, 30000))
        << statusLabel (content).getText();

    const auto count = scanner->numPlugins();
    // This test installs one bundle but expects more than one entry, so the number must not be
    // read as a count of bundles.
    EXPECT_GT (count, 1);
    EXPECT_EQ (statusLabel (content).getText(), "Scan complete. Found " + juce::String (count) + " plugins.");
    // The file must already hold the same number of entries when the completion text is showing.
    EXPECT_EQ (catalogueOnDisk()->getNumTypes(), count);
    EXPECT_EQ (statusColour (content), role (QuelvoraDesign::success));
    EXPECT_EQ (scanButton (content).getButtonText(), "Scan Plug-ins");
    EXPECT_TRUE (rescanToggle (content).isEnabled());
    EXPECT_TRUE (quelvora::scan::reportFile (*scanner).existsAsFile());
}

TEST_F (ScanContentTest, CancelWarnsAtOnceAndEndsWithTheCancelledText)
{
    // A plug-in that hangs keeps the scan busy, so the cancel below arrives while a worker is
    // running.
    installVst3 ("QuelvoraHangingPlugin");
    QuelvoraPluginScannerContent content (*scanner);

    scanButton (content).onClick();
    // Without this wait the cancel could come before the plug-in's turn, and the report would have
    // no line for it.
    ASSERT_TRUE (pumpUntil ([&] { return statusReads (content, "Scanning: QuelvoraHangingPlugin"); }, 10000))
        << statusLabel (content).getText();

    // During a scan the same button cancels. The next three checks again run without dispatching
    // messages, so the warning must come from the click itself.
    scanButton (content).onClick();

    EXPECT_TRUE (statusReads (content, "Cancelling after the current isolated plug-in worker exits..."));
    EXPECT_EQ (statusColour (content), role (QuelvoraDesign::warning));
    EXPECT_FALSE (scanButton (content).isEnabled());

    // The button was disabled by the cancel, so its becoming enabled again marks the end of the
    // scan.
    ASSERT_TRUE (pumpUntil ([&] { return scanButton (content).isEnabled(); }, 5000));
    EXPECT_TRUE (statusReads (content, "Scan cancelled safely. Verified results were preserved."));
    EXPECT_EQ (statusColour (content), role (QuelvoraDesign::success));
    EXPECT_EQ (scanButton (content).getButtonText(), "Scan Plug-ins");

    // The leading line feed in the searched text ties the entry to the start of a line.
    const auto report = quelvora::scan::reportFile (*scanner).loadFileAsString();
    EXPECT_TRUE (report.contains ("\nCANCELLED | QuelvoraHangingPlugin | ")) << report;
}

TEST_F (ScanContentTest, ClosingInTheMiddleOfARescanKeepsEveryVerifiedEntry)
{
    const auto verified = scanVerifiedCatalogue ({ "QuelvoraTestInstrument", "QuelvoraTestEffect" });
    ASSERT_GE (verified.size(), 3);

    // Installed after the verified scan, the hanging plug-in is not part of "verified" and serves
    // to hold up the rescan.
    installVst3 ("QuelvoraHangingPlugin");

    {
        auto content = std::make_unique<QuelvoraPluginScannerContent> (*scanner);
        // The toggle tells no listeners here, so the scan has to read its state when the button is
        // clicked.
        rescanToggle (*content).setToggleState (true, juce::dontSendNotification);
        scanButton (*content).onClick();

        // By the time the click returns, the rescan has emptied the database and put the old
        // catalogue into the set-aside file.
        EXPECT_EQ (catalogueOnDisk()->getNumTypes(), 0);
        EXPECT_TRUE (QuelvoraDatabaseFolder::around (databaseFile()).setAside.existsAsFile());
        ASSERT_TRUE (pumpUntil ([&] { return statusReads (*content, "Scanning: QuelvoraHangingPlugin"); }, 10000));

        // The hanging worker is killed at its next poll, so closing does not wait for the watchdog.
        const auto closing = juce::Time::getMillisecondCounter();
        // Destroying the content stands for closing the window, and the timer around it measures
        // how long that blocks.
        content.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - closing, 5000u);
    }

    // Memory and disk are compared separately, because restoring one does not prove that the other
    // was restored.
    EXPECT_EQ (filesOf (liveCatalogue()), verified);
    EXPECT_EQ (filesOf (*catalogueOnDisk()), verified);
    EXPECT_FALSE (QuelvoraDatabaseFolder::around (databaseFile()).setAside.exists()) << "the closed rescan left its set-aside catalogue";

    // The backup must hold the verified entries too, and not the emptied catalogue of the
    // interrupted rescan.
    juce::KnownPluginList backup;
    const auto backupXml = juce::parseXML (databaseFile().getSiblingFile ("plugin_database.xml.backup"));
    ASSERT_NE (backupXml, nullptr);
    backup.recreateFromXml (*backupXml);
    EXPECT_EQ (filesOf (backup), verified);
}
