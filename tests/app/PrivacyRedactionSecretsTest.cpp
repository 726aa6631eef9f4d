// The secrets that the first eight rules of the redaction let through: removable media under the
// user's name, other names of secrets, cloud and team-chat keys, and the machine's host name; in the
// process log as in a crash report.
#include "app/PrivacyRedaction.h"

#include <gtest/gtest.h>

using namespace quelvora::privacy;

namespace
{
    struct SecretCase
    {
        const char* name;
        const char* text;
        const char* redacted;
    };

    class Secrets : public ::testing::TestWithParam<SecretCase> {};
}

TEST_P (Secrets, AreRedactedInTheLogAndInReports)
{
    EXPECT_EQ (redactLogLine (GetParam().text), juce::String (GetParam().redacted));
    EXPECT_EQ (redactForReport (GetParam().text), juce::String (GetParam().redacted));
}

INSTANTIATE_TEST_SUITE_P (Table, Secrets, ::testing::Values (
    SecretCase { "media_folder", "[SCAN] /media/alice/USB stick/Drums.clap", "[SCAN] <USER_MEDIA>/USB stick/Drums.clap" },
    SecretCase { "run_media_folder", "loaded /run/media/Alice/Samples/kick.wav", "loaded <USER_MEDIA>/Samples/kick.wav" },
    SecretCase { "media_without_user_stays", "mount point /media", "mount point /media" },
    SecretCase { "token_in_a_query", "GET /sync?token=abc123&page=2", "GET /sync?token=<REDACTED>&page=2" },
    SecretCase { "csrf_token", "csrf_token: \"q1w2e3\" sent", "csrf_token: \"<REDACTED>\" sent" },
    SecretCase { "secret_with_a_longer_name", "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG", "aws_secret_access_key = <REDACTED>" },
    SecretCase { "passwd", "PASSWD=hunter2 next", "PASSWD=<REDACTED> next" },
    SecretCase { "cloud_access_key_id", "key AKIAIOSFODNN7EXAMPLE used", "key <TOKEN> used" },
    SecretCase { "team_chat_bot_token", "slack xoxb-1234567890-0987654321-AbCdEf ok", "slack <TOKEN> ok" },
    SecretCase { "team_chat_app_token", "xapp-1-A0B1C2D3E4-5678", "<TOKEN>" },
    SecretCase { "team_chat_webhook", "post https://hooks.slack.com/services/T0001/B0002/XyZ123 done",
                 "post https://hooks.slack.com/services/<TOKEN> done" },
    SecretCase { "words_that_merely_contain_a_name_stay", "tokenizer ready, secretary absent", "tokenizer ready, secretary absent" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (HostNameRedaction, ReplacesTheNameAsAWholeWordAndItsFirstLabel)
{
    const detail::Redactor redactor (detail::redactionRules(), "Studio-PC.example.lan");

    EXPECT_EQ (redactor.apply ("connected to studio-pc.example.lan and STUDIO-PC, not studio-pcs", {}),
               "connected to <HOST> and <HOST>, not studio-pcs");

    // A name that tells nothing about the machine is left alone, and so is one that is no host name.
    for (const auto* name : { "", "vm", "localhost", "localhost.localdomain", "a(b)c" })
    {
        const detail::Redactor plain (detail::redactionRules(), name);
        EXPECT_EQ (plain.apply ("localhost a(b)c on the vm", {}), "localhost a(b)c on the vm") << name;
    }
}

// This machine's own name, whichever it is: replaced unless it is one the rule leaves alone.
TEST (HostNameRedaction, TheLogAndReportsUseThisMachinesName)
{
    const auto host = juce::SystemStats::getComputerName();
    const auto line = "[APP] on " + host + " today";
    const auto replaced = host.length() >= 4 && ! host.startsWithIgnoreCase ("localhost");

    EXPECT_EQ (redactLogLine (line), replaced ? juce::String ("[APP] on <HOST> today") : line) << host;
    EXPECT_EQ (redactForReport (line), redactLogLine (line));
}
