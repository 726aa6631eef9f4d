/** Removes personal data from every text that leaves the process or stays on disk: each line of the
    process log and the free text of a crash report.

    Both go through one ordered list of rules: crash reports apply all of them, the process log all but
    the first (the line-wide credential assignment), so a log line keeps whatever follows a credential's
    value. After the eight rules every report has always had come the secrets those miss: removable
    media under the user's name, other names of secrets (token, secret, passwd), cloud access key
    identifiers, team-chat tokens and webhooks, and the machine's host name. The patterns are ECMAScript regular expressions matched without regard to letter
    case over the text's UTF-8 bytes in the classic locale; they run on a linear-time engine, so a line of
    any length is redacted without deep recursion or a stall.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace re2 { class RE2; }

namespace quelvora::privacy
{
    /** The text after every rule: for the review payload and the approval of a crash report. */
    juce::String redactForReport (const juce::String& text);

    /** One process-log line after every rule but the first. */
    juce::String redactLogLine (const juce::String& line);

    namespace detail
    {
        /** Replaces every match of `pattern` in `text`, left to right and without overlap, by `replacement`
            read with the ECMAScript format rules ($1 to $99, $&, $`, $', $$). `flags` are the standard
            library's: the ECMAScript grammar, optionally with icase and nosubs. Matching runs over the
            text's UTF-8 bytes. A pattern that does not compile (or asks for another grammar) leaves the
            text unchanged and is logged. Compiles the pattern on every call and keeps no state.
        */
        juce::String regexReplace (const juce::String& text, const char* pattern, const char* replacement,
                                   std::regex_constants::syntax_option_type flags);

        /** One step of the redaction: a pattern and its replacement, the plain replacement of the
            user's home folder, or the whole-word replacement of the machine's host name. */
        struct RedactionRule
        {
            enum class Kind { pattern, homeFolder, hostName };

            Kind kind;
            std::string pattern;        ///< ECMAScript, case-insensitive; empty for the home folder and the host name
            std::string replacement;
        };

        /** The rules, in the order they are applied. */
        const std::vector<RedactionRule>& redactionRules();

        /** The case-insensitive replacement of every occurrence of `home` in `text`, then of `home` with
            its backslashes turned into slashes. An empty `home` changes nothing. */
        juce::String replaceHomeFolder (const juce::String& text, const juce::String& home,
                                        const juce::String& replacement = "<USER_HOME>");

        //==============================================================================
        /** A pattern compiled once, then matched from any thread. */
        class CompiledPattern
        {
        public:
            CompiledPattern (const char* pattern, std::regex_constants::syntax_option_type flags);
            ~CompiledPattern();

            /** False when the pattern did not compile; replacing then changes nothing. */
            bool isValid() const noexcept { return engine != nullptr; }

            /** Replaces every match in `bytes`, reading `replacement` with the ECMAScript format rules. */
            void replaceAll (std::string& bytes, std::string_view replacement) const;

        private:
            std::unique_ptr<re2::RE2> engine;
        };

        //==============================================================================
        /** A list of rules with its patterns compiled once; applies them in order to a text. */
        class Redactor
        {
        public:
            /** `hostName` is the name the host-name rule replaces; that rule is left out for an empty
                name or "localhost". */
            explicit Redactor (const std::vector<RedactionRule>& rules,
                               const juce::String& hostName = juce::SystemStats::getComputerName());

            /** The text after every rule, each applied to the result of the one before; `home` is the
                path the home-folder rule replaces. */
            juce::String apply (const juce::String& text, const juce::String& home) const;

        private:
            struct Step
            {
                RedactionRule rule;
                std::unique_ptr<CompiledPattern> pattern;   ///< empty for the home-folder rule
            };

            std::vector<Step> steps;
        };
    }
}
