// The privacy redaction: each rule's table (the first eight and the secrets they miss), the order in
// which rules meet, the replacement primitive against the standard library's ECMAScript engine, and lines
// far longer than a recursive engine survives.
#include "app/PrivacyRedaction.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

using namespace quelvora::privacy;

namespace
{
    constexpr auto ecmaIcase = std::regex_constants::ECMAScript | std::regex_constants::icase;

    struct RedactionCase
    {
        const char* description;
        const char* input;
        const char* expected;
    };

    std::ostream& operator<< (std::ostream& stream, const RedactionCase& redactionCase)
    {
        return stream << redactionCase.description;
    }

    const detail::Redactor& logRules()
    {
        static const detail::Redactor redactor ({ detail::redactionRules().begin() + 1, detail::redactionRules().end() }, {});
        return redactor;
    }

    const detail::Redactor& reportRules()
    {
        static const detail::Redactor redactor (detail::redactionRules(), {});
        return redactor;
    }

    // A home folder that is not this process's own, so the tables do not depend on where they run.
    const juce::String home = "/home/alice";

    class LogLineRedaction : public ::testing::TestWithParam<RedactionCase> {};
    class ReportRedaction : public ::testing::TestWithParam<RedactionCase> {};
}

//==============================================================================
TEST_P (LogLineRedaction, RulesTwoToEight)
{
    EXPECT_EQ (logRules().apply (juce::String::fromUTF8 (GetParam().input), home), juce::String::fromUTF8 (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (Table, LogLineRedaction, ::testing::Values (
    // The user's own home folder, in any letter case.
    RedactionCase { "home path", "[SCAN] /home/alice/.vst3/Synth.vst3", "[SCAN] <USER_HOME>/.vst3/Synth.vst3" },
    RedactionCase { "home path in upper case", "Open /HOME/ALICE/Presets", "Open <USER_HOME>/Presets" },
    // Other users' home folders, with either separator; only the first folder below home goes.
    RedactionCase { "other user", "loaded /home/bob/plugins/x.so", "loaded <USER_HOME>/plugins/x.so" },
    RedactionCase { "other user, backslashes", "\\Users\\carol\\Music\\a.wav", "<USER_HOME>\\Music\\a.wav" },
    RedactionCase { "user folder ends at white space", "/Users/dave and /home/erin", "<USER_HOME> and <USER_HOME>" },
    RedactionCase { "vertical tab is white space", "/home/bob\vnext", "<USER_HOME>\vnext" },
    RedactionCase { "a user name beyond ASCII", "Z\xc3\xbc /home/zo\xc3\xab/x", "Z\xc3\xbc <USER_HOME>/x" },
    // Windows profile folders, whose user names may hold blanks.
    RedactionCase { "Windows profile", "C:\\Users\\Frank Smith\\Desktop\\x.dll", "<USER_HOME>\\Desktop\\x.dll" },
    RedactionCase { "old Windows profile", "d:/documents and settings/Eve/Local", "<USER_HOME>/Local" },
    // E-mail addresses, inside a sentence; letters beyond ASCII are not part of an address.
    RedactionCase { "e-mail in a sentence", "Ask jane.doe+vst@example.co.uk for a licence.", "Ask <EMAIL> for a licence." },
    RedactionCase { "e-mail after a non-ASCII letter", "j\xc3\xb6" "e@example.com", "j\xc3\xb6<EMAIL>" },
    // Bearer tokens keep the word and the white space.
    RedactionCase { "bearer token", "sent Bearer abc.DEF-123~x/y+z== to host", "sent Bearer <REDACTED> to host" },
    RedactionCase { "bearer after a vertical tab", "bearer\vtok123", "bearer\v<REDACTED>" },
    // Credential values keep the name, the sign and an opening quote; the rest of the line stays.
    RedactionCase { "assignment with more after it", "api_key=abc123; retry=3", "api_key=<REDACTED>; retry=3" },
    RedactionCase { "header form", "Access-Token: xyz, next", "Access-Token: <REDACTED>, next" },
    RedactionCase { "quoted value", "client_secret='s3cr3t' ok", "client_secret='<REDACTED>' ok" },
    RedactionCase { "licence key with a blank", "license key = ABCD-EFGH", "license key = <REDACTED>" },
    RedactionCase { "value ends at a brace", "{refreshToken:abc}", "{refreshToken:<REDACTED>}" },
    RedactionCase { "JSON-quoted name", "{\"password\": \"hunter2\", \"user\": 1}", "{\"password\": \"<REDACTED>\", \"user\": 1}" },
    RedactionCase { "quoted name with an apostrophe", "'api_key'='k3y' done", "'api_key'='<REDACTED>' done" },
    RedactionCase { "authorization with a bearer token", "Authorization: Bearer abcdef123",
                    "Authorization: <REDACTED> <REDACTED>" },
    // Access tokens by their prefix, in any case, wherever they start.
    RedactionCase { "AI-model secret key", "key sk-proj-abcdefghijkl1234 set", "key <TOKEN> set" },
    RedactionCase { "payment secret key", "sk_live_51Habcdefghijkl", "<TOKEN>" },
    RedactionCase { "model-hub token", "hf_abcdefghijklmnopqrst", "<TOKEN>" },
    RedactionCase { "classic personal token", "ghp_0123456789abcdefABCDEF", "<TOKEN>" },
    RedactionCase { "OAuth token", "gho_0123456789abcdef", "<TOKEN>" },
    RedactionCase { "user-to-server token", "ghu_0123456789abcdef", "<TOKEN>" },
    RedactionCase { "server-to-server token", "ghs_0123456789abcdef", "<TOKEN>" },
    RedactionCase { "fine-grained token", "github_pat_11ABCDEFG0123456789_abcdefghij", "<TOKEN>" },
    RedactionCase { "prefix in upper case", "GHP_0123456789ABCDEF", "<TOKEN>" },
    RedactionCase { "token ends at punctuation", "ghp_0123456789abcdef.log", "<TOKEN>.log" },
    RedactionCase { "prefix inside a longer word", "mask_abcdefghijklmn", "ma<TOKEN>" },
    RedactionCase { "too short for a token", "ghp_0123456789a", "ghp_0123456789a" },
    RedactionCase { "prefix not followed by a separator", "skx_abcdefghijklmn", "skx_abcdefghijklmn" },
    RedactionCase { "nothing to redact", "[PLUGIN SCANNER] Scan complete: 12 plug-ins", "[PLUGIN SCANNER] Scan complete: 12 plug-ins" }));

//==============================================================================
TEST_P (ReportRedaction, AllEightRules)
{
    EXPECT_EQ (reportRules().apply (juce::String::fromUTF8 (GetParam().input), home), juce::String::fromUTF8 (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (Table, ReportRedaction, ::testing::Values (
    RedactionCase { "assignment takes the rest of its line", "password = hunter2; retry later\nnext line",
                    "password = <REDACTED>\nnext line" },
    RedactionCase { "quoted name", "\"api-key\": \"abc\", \"user\": 1", "\"api-key\": <REDACTED>" },
    RedactionCase { "authorization with a bearer token", "Authorization: Bearer abcdef123", "Authorization: <REDACTED>" },
    RedactionCase { "the other rules still apply", "crash in /home/alice/x by bob@example.org",
                    "crash in <USER_HOME>/x by <EMAIL>" }));

TEST (Redaction, LineWideAssignmentIsLeftToReports)
{
    const juce::String line = "password=hunter2 then more text";

    EXPECT_EQ (reportRules().apply (line, home), "password=<REDACTED>");
    EXPECT_EQ (logRules().apply (line, home), "password=<REDACTED> then more text");
}

TEST (Redaction, HomeFolderIsAPlainCaseInsensitiveReplacement)
{
    // A home folder with backslashes is found as written and with slashes; characters that are special in
    // a pattern are plain text here.
    EXPECT_EQ (detail::replaceHomeFolder ("c:/USERS/al.ice+x/a and C:\\Users\\Al.Ice+X\\b", "C:\\Users\\Al.Ice+X"),
               "<USER_HOME>/a and <USER_HOME>\\b");
    EXPECT_EQ (detail::replaceHomeFolder ("/home/alicex", home), "<USER_HOME>x");
}

TEST (Redaction, EmptyHomeFolderSkipsItsRule)
{
    EXPECT_EQ (detail::replaceHomeFolder ("a b", {}), "a b");
    EXPECT_EQ (logRules().apply ("/opt/alice/x", {}), "/opt/alice/x");
}

TEST (Redaction, PublicFunctionsUseThisProcessHomeFolder)
{
    const auto ownHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    ASSERT_TRUE (ownHome.isNotEmpty());

    EXPECT_EQ (redactLogLine ("at " + ownHome.toUpperCase() + "/x token=abc; z"), "at <USER_HOME>/x token=<REDACTED>; z");
    EXPECT_EQ (redactForReport ("at " + ownHome + "/x password: abc; z"), "at <USER_HOME>/x password: <REDACTED>");
}

TEST (Redaction, RuleThatDoesNotCompileLeavesTheTextToTheOthers)
{
    using Kind = detail::RedactionRule::Kind;
    const detail::Redactor redactor ({ { Kind::pattern, "([a-z", "X" }, { Kind::pattern, "b", "B" }, { Kind::homeFolder, {}, "<H>" } });

    EXPECT_EQ (redactor.apply ("abc /h/x", "/h"), "aBc <H>/x");
}

//==============================================================================
TEST (RegexReplace, PatternThatDoesNotCompileLeavesTheTextUnchanged)
{
    for (const auto* pattern : { "([a-z", "a{2,1}", "(?i)abc", "\\" })
        EXPECT_EQ (detail::regexReplace ("abc", pattern, "X", ecmaIcase), "abc") << pattern;

    EXPECT_EQ (detail::regexReplace ("abc", "b", "X", std::regex_constants::extended), "abc");
    EXPECT_EQ (detail::regexReplace ("abc", nullptr, "X", ecmaIcase), "abc");
}

TEST (RegexReplace, ReplacementFormatFollowsTheStandardLibrary)
{
    const std::string text = "aBcd bx $";

    for (const auto* format : { "[$0]", "[$1]", "[$2]", "[$3]", "[$12]", "[$01]", "[$&]", "[$`]", "[$']",
                                "[$$]", "[$x]", "[$]", "$", "[$1$]", "[$11x]", "plain" })
    {
        const auto expected = std::regex_replace (text, std::regex ("(b)(c)?", ecmaIcase), format);
        EXPECT_EQ (detail::regexReplace (text, "(b)(c)?", format, ecmaIcase).toStdString(), expected) << format;
    }

    EXPECT_EQ (detail::regexReplace ("key=1", "(key)=(\\d)", "$2$1$$", ecmaIcase), "1key$");
    EXPECT_EQ (detail::regexReplace ("ab", "(a)", "$1", ecmaIcase | std::regex_constants::nosubs), "b");
}

TEST (RegexReplace, EmptyMatchesAdvanceOneByteAtATime)
{
    for (const auto* pattern : { "x*", "^", "$", "\\b" })
    {
        const std::string text = "abxxc de";
        EXPECT_EQ (detail::regexReplace (text, pattern, "-", ecmaIcase).toStdString(),
                   std::regex_replace (text, std::regex (pattern, ecmaIcase), "-")) << pattern;
    }
}

// Where the grammars differ over bytes in the classic locale: what '.', \s and \S take, bytes above 127
// under icase, and empty classes. A pattern the standard engine rejects must leave the text unchanged.
TEST (RegexReplace, GrammarDetailsFollowTheStandardEngine)
{
    const std::string text = "a\rb a\nb a\vb a\xc3\xa9" "b \xc9\xe9\xc3\xe3 x[y]z 12 ab";

    for (const auto* pattern : { "a.b", "a\\sb", "a\\Sb", "a[\\s]b", "a[^\\s]b", "\\v", "\xe9", "\xc3", "[]", "[^]",
                                 "[[:digit:]]+", "[[:space:]x]", "[[y]", "(?:a)b", "\\x41", "\\d+", "\\w\\b" })
    {
        std::string expected = text;

        try
        {
            expected = std::regex_replace (text, std::regex (pattern, ecmaIcase), "<$&>");
        }
        catch (const std::regex_error&) {}

        auto ours = text;
        detail::CompiledPattern (pattern, ecmaIcase).replaceAll (ours, "<$&>");
        EXPECT_EQ (ours, expected) << pattern;
    }
}

// Random texts built from the fragments the rules care about, matched by the rules' own patterns here
// and by the standard library's ECMAScript engine: both must give the same text.
TEST (RegexReplace, MatchesTheStandardEngineOnTheRulePatterns)
{
    const char* fragments[] = {
        "a", "Z", "0", "9", "_", "-", ".", "%", "+", "~", "=", "/", "\\", ":", ";", ",", "}", "{", "\"", "'",
        "@", " ", "\t", "\v", "\f", "\r", "\n", "$", "\xc3\xa9", "\xe2\x84\xaa", "\xc5", "home", "Users", "USERS",
        "C:", "Documents and Settings", "Bearer", "bearer ", "api_key", "Access-Token", "password", "license key",
        "authorization", "sk", "hf", "ghp", "gho", "ghu", "ghs", "github_pat", "example", "com", "abcdefghijkl"
    };

    std::mt19937 random (20261107);
    std::uniform_int_distribution<size_t> pick (0, std::size (fragments) - 1);
    std::uniform_int_distribution<int> length (0, 24);

    for (const auto& rule : detail::redactionRules())
    {
        if (rule.kind != detail::RedactionRule::Kind::pattern)
            continue;

        const std::regex standard (rule.pattern, ecmaIcase);
        const detail::CompiledPattern compiled (rule.pattern.c_str(), ecmaIcase);
        ASSERT_TRUE (compiled.isValid()) << rule.pattern;

        for (int sample = 0; sample < 1500; ++sample)
        {
            std::string text;

            for (int n = length (random); n > 0; --n)
                text += fragments[pick (random)];

            auto ours = text;
            compiled.replaceAll (ours, rule.replacement);

            ASSERT_EQ (ours, std::regex_replace (text, standard, rule.replacement))
                << "pattern " << rule.pattern << "\ntext " << text;
        }
    }
}

TEST (RegexReplace, LinesOfAMebibyteAreRedactedWhole)
{
    // Runs of a mebibyte inside one match or one failed attempt: a recursive engine overflows its stack.
    const std::string run (1 << 20, 'a');

    const auto profile = logRules().apply (juce::String ("C:\\Users\\") + run + "\\x ghp_0123456789abcdef", home);
    EXPECT_EQ (profile, "<USER_HOME>\\x <TOKEN>");

    const auto noAddress = logRules().apply (juce::String (run) + " bob@example.org", home);
    EXPECT_EQ (noAddress.length(), (int) run.size() + 8);
    EXPECT_TRUE (noAddress.endsWith (" <EMAIL>"));

    const auto manyPaths = [] { juce::String s; for (int i = 0; i < 40000; ++i) s << "/home/alice/f" << i << " "; return s; }();
    const auto redacted = logRules().apply (manyPaths, home);
    EXPECT_EQ (redacted.indexOf ("alice"), -1);
    EXPECT_TRUE (redacted.startsWith ("<USER_HOME>/f0 <USER_HOME>/f1 "));
}

//==============================================================================
// The secrets that the first eight rules let through: removable media under the user's name, other
// names of secrets, cloud and team-chat keys, and the machine's host name; in the log as in a report.
namespace
{
    class Secrets : public ::testing::TestWithParam<RedactionCase> {};
}

TEST_P (Secrets, AreRedactedInTheLogAndInReports)
{
    EXPECT_EQ (redactLogLine (GetParam().input), juce::String (GetParam().expected));
    EXPECT_EQ (redactForReport (GetParam().input), juce::String (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (Table, Secrets, ::testing::Values (
    RedactionCase { "media_folder", "[SCAN] /media/alice/USB stick/Drums.clap", "[SCAN] <USER_MEDIA>/USB stick/Drums.clap" },
    RedactionCase { "run_media_folder", "loaded /run/media/Alice/Samples/kick.wav", "loaded <USER_MEDIA>/Samples/kick.wav" },
    RedactionCase { "media_without_user_stays", "mount point /media", "mount point /media" },
    RedactionCase { "token_in_a_query", "GET /sync?token=abc123&page=2", "GET /sync?token=<REDACTED>&page=2" },
    RedactionCase { "csrf_token", "csrf_token: \"q1w2e3\" sent", "csrf_token: \"<REDACTED>\" sent" },
    RedactionCase { "secret_with_a_longer_name", "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG", "aws_secret_access_key = <REDACTED>" },
    RedactionCase { "passwd", "PASSWD=hunter2 next", "PASSWD=<REDACTED> next" },
    RedactionCase { "cloud_access_key_id", "key AKIAIOSFODNN7EXAMPLE used", "key <TOKEN> used" },
    RedactionCase { "team_chat_bot_token", "slack xoxb-1234567890-0987654321-AbCdEf ok", "slack <TOKEN> ok" },
    RedactionCase { "team_chat_app_token", "xapp-1-A0B1C2D3E4-5678", "<TOKEN>" },
    RedactionCase { "team_chat_webhook", "post https://hooks.slack.com/services/T0001/B0002/XyZ123 done",
                    "post https://hooks.slack.com/services/<TOKEN> done" },
    RedactionCase { "words_that_merely_contain_a_name_stay", "tokenizer ready, secretary absent", "tokenizer ready, secretary absent" }),
    [] (const auto& info) { return std::string (info.param.description); });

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
