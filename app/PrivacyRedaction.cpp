#include "app/PrivacyRedaction.h"

#include <re2/re2.h>

#include <optional>

namespace quelvora::privacy::detail
{
    namespace
    {
        constexpr const char* userHomeMarker = "<USER_HOME>";
        constexpr const char* hostMarker = "<HOST>";

        // The credential names shared by the line-wide assignment rule and the value rule.
        const std::string credentialNames =
            "(api[_-]?key|access[_-]?token|refresh[_-]?token|client[_-]?secret|password|authorization|license[_ -]?key)";

        constexpr auto ruleFlags = std::regex_constants::ECMAScript | std::regex_constants::icase;

        //==============================================================================
        /** Rewrites an ECMAScript pattern into the engine's syntax wherever the two would read the same text
            differently over bytes in the classic locale; nothing for a construct that cannot be carried
            over, which then counts as a pattern that does not compile.

            - \s and \S: ECMAScript's white space includes the vertical tab, the engine's \s does not; its
              POSIX class [:space:] does.
            - '.': ECMAScript stops at CR as well as LF.
            - Bytes above 127 are matched exactly: the classic locale folds no letter outside ASCII, while
              the engine's Latin-1 mode would fold them.
            - "[]" matches nothing and "[^]" any byte; the engine would read a ']' there as a literal.
            - "(?" is only a group, a lookahead or a negative lookahead in ECMAScript; the engine's own
              flag groups must not slip through.
        */
        std::optional<std::string> toEngineSyntax (std::string_view pattern)
        {
            std::string out;
            out.reserve (pattern.size() + 16);
            bool inClass = false;

            const auto hexByte = [] (unsigned char byte)
            {
                return "\\x{" + juce::String::toHexString ((int) byte).toStdString() + "}";
            };

            for (size_t i = 0; i < pattern.size(); ++i)
            {
                const char c = pattern[i];
                const auto byte = (unsigned char) c;

                if (c == '\\')
                {
                    if (i + 1 == pattern.size())
                        return std::nullopt;

                    const char escaped = pattern[++i];

                    switch (escaped)
                    {
                        case 's': out += inClass ? "[:space:]" : "[[:space:]]"; break;
                        case 'S': out += inClass ? "[:^space:]" : "[[:^space:]]"; break;
                        case 'v': out += "\\x{0b}"; break;
                        default:
                            if (juce::CharacterFunctions::isLetter ((juce::juce_wchar) escaped)
                                 && juce::String ("dDwWbBfnrtx").indexOfChar ((juce::juce_wchar) escaped) < 0)
                                return std::nullopt;

                            out += c;
                            out += escaped;
                            break;
                    }

                    continue;
                }

                if (byte >= 0x80)
                {
                    out += inClass ? hexByte (byte) : "(?-i:" + hexByte (byte) + ")";
                    continue;
                }

                if (inClass)
                {
                    if (c == ']')
                        inClass = false;

                    if (c != '[')
                    {
                        out += c;
                        continue;
                    }

                    // Inside a class, "[:name:]" is a named class in both grammars; any other '[' is a literal.
                    if (i + 1 < pattern.size() && pattern[i + 1] == ':')
                    {
                        const auto close = pattern.find (":]", i + 2);

                        if (close != std::string_view::npos)
                        {
                            out.append (pattern.substr (i, close + 2 - i));
                            i = close + 1;
                            continue;
                        }
                    }

                    out += "\\[";
                    continue;
                }

                if (c == '[')
                {
                    const bool negated = i + 1 < pattern.size() && pattern[i + 1] == '^';
                    const auto close = i + (negated ? 2 : 1);

                    if (close < pattern.size() && pattern[close] == ']')
                    {
                        out += negated ? "[\\x{00}-\\x{ff}]" : "[^\\x{00}-\\x{ff}]";
                        i = close;
                        continue;
                    }

                    inClass = true;
                    out += negated ? "[^" : "[";
                    i += negated ? 1 : 0;
                    continue;
                }

                if (c == '(' && i + 1 < pattern.size() && pattern[i + 1] == '?'
                     && (i + 2 >= pattern.size() || pattern[i + 2] != ':'))
                    return std::nullopt;

                if (c == '.')
                    out += "[^\\n\\r]";
                else
                    out += c;
            }

            return out;
        }

        std::unique_ptr<re2::RE2> compile (const char* pattern, std::regex_constants::syntax_option_type flags)
        {
            using namespace std::regex_constants;

            // Only the ECMAScript grammar is spoken here; another grammar counts as a pattern that fails.
            constexpr auto otherGrammars = basic | extended | awk | grep | egrep | multiline;

            if (pattern == nullptr || (flags & otherGrammars) != syntax_option_type {})
                return nullptr;

            const auto translated = toEngineSyntax (pattern);

            if (! translated.has_value())
                return nullptr;

            re2::RE2::Options options;
            options.set_encoding (re2::RE2::Options::EncodingLatin1);   // one byte, one character
            options.set_case_sensitive ((flags & icase) == syntax_option_type {});
            options.set_never_capture ((flags & nosubs) != syntax_option_type {});
            options.set_log_errors (false);

            auto engine = std::make_unique<re2::RE2> (*translated, options);
            return engine->ok() ? std::move (engine) : nullptr;
        }

        //==============================================================================
        /** One piece of a replacement text read with the ECMAScript format rules. */
        struct ReplacementPiece
        {
            enum class Kind { literal, group, textBefore, textAfter };

            Kind kind;
            std::string text;   ///< for a literal
            int group = 0;      ///< for a group reference, 0 being the whole match
        };

        std::vector<ReplacementPiece> parseReplacement (std::string_view format)
        {
            std::vector<ReplacementPiece> pieces;

            const auto addLiteral = [&pieces] (char c)
            {
                if (pieces.empty() || pieces.back().kind != ReplacementPiece::Kind::literal)
                    pieces.push_back ({ ReplacementPiece::Kind::literal, {}, 0 });

                pieces.back().text += c;
            };

            const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

            for (size_t i = 0; i < format.size(); ++i)
            {
                if (format[i] != '$' || i + 1 == format.size())
                {
                    addLiteral (format[i]);
                    continue;
                }

                const char next = format[i + 1];

                if (next == '$')          { addLiteral ('$'); ++i; }
                else if (next == '&')     { pieces.push_back ({ ReplacementPiece::Kind::group, {}, 0 }); ++i; }
                else if (next == '`')     { pieces.push_back ({ ReplacementPiece::Kind::textBefore, {}, 0 }); ++i; }
                else if (next == '\'')    { pieces.push_back ({ ReplacementPiece::Kind::textAfter, {}, 0 }); ++i; }
                else if (isDigit (next))
                {
                    // One or two digits, as many as follow: "$12" is group twelve, never group one and a "2".
                    int group = next - '0';
                    ++i;

                    if (i + 1 < format.size() && isDigit (format[i + 1]))
                        group = group * 10 + (format[++i] - '0');

                    pieces.push_back ({ ReplacementPiece::Kind::group, {}, group });
                }
                else
                {
                    addLiteral ('$');
                }
            }

            return pieces;
        }

        void replaceAllMatches (const re2::RE2& engine, std::string& bytes, const std::vector<ReplacementPiece>& replacement)
        {
            const re2::StringPiece text (bytes);
            std::vector<re2::StringPiece> groups ((size_t) engine.NumberOfCapturingGroups() + 1);

            std::string out;
            size_t searchFrom = 0, copiedUpTo = 0, previousEnd = 0;
            bool matchedAny = false;

            while (searchFrom <= text.size()
                   && engine.Match (text, searchFrom, text.size(), re2::RE2::UNANCHORED, groups.data(), (int) groups.size()))
            {
                if (! matchedAny)
                    out.reserve (bytes.size());

                matchedAny = true;
                const auto start = (size_t) (groups[0].data() - text.data());
                const auto end = start + groups[0].size();

                out.append (bytes, copiedUpTo, start - copiedUpTo);

                for (const auto& piece : replacement)
                {
                    switch (piece.kind)
                    {
                        case ReplacementPiece::Kind::literal:    out += piece.text; break;
                        case ReplacementPiece::Kind::textBefore: out.append (bytes, previousEnd, start - previousEnd); break;
                        case ReplacementPiece::Kind::textAfter:  out.append (bytes, end, std::string::npos); break;
                        case ReplacementPiece::Kind::group:
                            if ((size_t) piece.group < groups.size() && groups[(size_t) piece.group].data() != nullptr)
                                out.append (groups[(size_t) piece.group].data(), groups[(size_t) piece.group].size());
                            break;
                    }
                }

                copiedUpTo = previousEnd = searchFrom = end;

                // An empty match is not found twice at one place: the byte after it is copied as it is.
                if (start == end)
                {
                    if (end < bytes.size())
                        out += bytes[end];

                    copiedUpTo = searchFrom = end + 1;
                }
            }

            if (! matchedAny)
                return;

            if (copiedUpTo < bytes.size())
                out.append (bytes, copiedUpTo, std::string::npos);

            bytes.swap (out);
        }

        juce::String fromBytes (const std::string& bytes)
        {
            // Decoded up to the first NUL, as the framework's strings end there.
            return juce::String::fromUTF8 (bytes.c_str());
        }

        void logPatternFailure (const char* pattern)
        {
            juce::Logger::writeToLog (juce::String ("[PRIVACY] Redaction pattern does not compile and is skipped: ")
                                      + (pattern != nullptr ? pattern : ""));
        }

        // The framework's own character type, so the result converts back without copying character by character.
        using CodePoints = std::basic_string<juce::CharPointer_UTF32::CharType>;

        CodePoints codePoints (const juce::String& text, bool lowerCase)
        {
            CodePoints points;
            points.reserve ((size_t) text.length());

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                points.push_back ((juce::CharPointer_UTF32::CharType) (lowerCase ? juce::CharacterFunctions::toLowerCase (c) : c));
            }

            return points;
        }

        juce::String replaceIgnoringCase (const juce::String& text, const juce::String& target, const juce::String& replacement)
        {
            if (target.isEmpty())
                return text;

            const auto foldedText = codePoints (text, true);
            const auto foldedTarget = codePoints (target, true);
            auto found = foldedText.find (foldedTarget);

            if (found == CodePoints::npos)
                return text;

            const auto original = codePoints (text, false);
            const auto inserted = codePoints (replacement, false);
            CodePoints out;
            size_t copied = 0;

            // Code-point lower-casing maps one character to one, so both copies share their positions.
            while (found != CodePoints::npos)
            {
                out.append (original, copied, found - copied);
                out += inserted;
                copied = found + foldedTarget.size();
                found = foldedText.find (foldedTarget, copied);
            }

            out.append (original, copied, CodePoints::npos);
            return juce::String (juce::CharPointer_UTF32 (out.c_str()));
        }

        /** Host names shorter than this ("vm", "pc") are common words, which the log would lose. */
        constexpr int shortestHostName = 4;

        /** The host name as a whole word (and its first label, for a dotted name): nothing for a
            name that says nothing about the machine, or holds more than a host name may. */
        std::string hostNamePattern (const juce::String& hostName)
        {
            const auto name = hostName.trim().toLowerCase();

            if (name.length() < shortestHostName || name == "localhost" || name.startsWith ("localhost.")
                || ! name.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789.-"))
                return {};

            const auto escaped = [] (const juce::String& text) { return text.replace (".", "\\.").replace ("-", "\\-"); };
            auto alternatives = escaped (name);

            if (const auto label = name.upToFirstOccurrenceOf (".", false, false); label != name && label.length() >= shortestHostName)
                alternatives << "|" << escaped (label);

            // As a whole word, so that words that merely contain the name stay.
            return ("\\b(" + alternatives + ")\\b").toStdString();
        }

        juce::String userHomePath()
        {
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
        }

        const Redactor& reportRedactor()
        {
            static const Redactor redactor (redactionRules());
            return redactor;
        }

        const Redactor& logRedactor()
        {
            // The process log leaves out the first rule: a credential assignment keeps the rest of its line.
            static const Redactor redactor ({ redactionRules().begin() + 1, redactionRules().end() });
            return redactor;
        }
    }

    //==============================================================================
    const std::vector<RedactionRule>& redactionRules()
    {
        using Kind = RedactionRule::Kind;

        static const std::vector<RedactionRule> rules {
            { Kind::pattern, "(" + credentialNames + "[\"']?\\s*[:=]\\s*)[^\\r\\n]*", "$1<REDACTED>" },
            { Kind::homeFolder, {}, userHomeMarker },
            { Kind::pattern, "[A-Z]:[\\\\/](Users|Documents and Settings)[\\\\/][^\\\\/\\r\\n]+", userHomeMarker },
            { Kind::pattern, "[\\\\/](home|Users)[\\\\/][^\\\\/\\s\\r\\n]+", userHomeMarker },
            { Kind::pattern, "[A-Z0-9._%+\\-]+@[A-Z0-9.\\-]+\\.[A-Z]{2,}", "<EMAIL>" },
            { Kind::pattern, "(Bearer\\s+)[A-Z0-9._~+\\-/]+=*", "$1<REDACTED>" },
            // A quoted name, as JSON writes it ("password": "..."), is a credential too: the value
            // after its closing quote must not reach the log in the clear.
            { Kind::pattern, "(" + credentialNames + "[\"']?\\s*[:=]\\s*[\"']?)[^\"'\\s,;}]+", "$1<REDACTED>" },
            // Secret API keys of AI-model and payment services, model-hub access tokens, and the GitHub
            // classic, OAuth, user-to-server, server-to-server and fine-grained tokens.
            { Kind::pattern, "(sk|hf|ghp|gho|ghu|ghs|github_pat)[_-][A-Z0-9_-]{12,}", "<TOKEN>" },
            // Removable media mount under the user's name.
            { Kind::pattern, "/(run/)?media/[^/\\s]+", "<USER_MEDIA>" },
            // Other names a secret goes by in configuration and query strings (aws_secret_access_key,
            // csrf_token, passwd); "&" ends a value in a query string.
            { Kind::pattern, "((token|secret|passwd|pwd)[A-Z0-9_-]*[\"']?\\s*[:=]\\s*[\"']?)[^\"'\\s,;}&]+", "$1<REDACTED>" },
            // Cloud access key identifiers, and the bot, user, app and webhook secrets of a team chat.
            { Kind::pattern, "(AKIA|ASIA|AIDA|AROA)[A-Z0-9]{16}", "<TOKEN>" },
            { Kind::pattern, "(xox[abposre]|xapp)-[A-Z0-9-]{10,}", "<TOKEN>" },
            { Kind::pattern, "(hooks\\.slack\\.com/services/)[A-Z0-9/_-]+", "$1<TOKEN>" },
            { Kind::hostName, {}, hostMarker },
        };

        return rules;
    }

    juce::String replaceHomeFolder (const juce::String& text, const juce::String& home, const juce::String& replacement)
    {
        if (home.isEmpty())
            return text;

        return replaceIgnoringCase (replaceIgnoringCase (text, home, replacement),
                                    home.replaceCharacter ('\\', '/'), replacement);
    }

    juce::String regexReplace (const juce::String& text, const char* pattern, const char* replacement,
                               std::regex_constants::syntax_option_type flags)
    {
        const CompiledPattern compiled (pattern, flags);

        if (! compiled.isValid())
            return text;

        auto bytes = text.toStdString();
        compiled.replaceAll (bytes, replacement != nullptr ? replacement : "");
        return fromBytes (bytes);
    }

    //==============================================================================
    CompiledPattern::CompiledPattern (const char* pattern, std::regex_constants::syntax_option_type flags)
        : engine (compile (pattern, flags))
    {
        if (engine == nullptr)
            logPatternFailure (pattern);
    }

    CompiledPattern::~CompiledPattern() = default;

    void CompiledPattern::replaceAll (std::string& bytes, std::string_view replacement) const
    {
        if (engine != nullptr)
            replaceAllMatches (*engine, bytes, parseReplacement (replacement));
    }

    //==============================================================================
    Redactor::Redactor (const std::vector<RedactionRule>& rules, const juce::String& hostName)
    {
        for (const auto& rule : rules)
        {
            Step step { rule, nullptr };

            if (rule.kind == RedactionRule::Kind::hostName)
            {
                const auto pattern = hostNamePattern (hostName);

                if (pattern.empty())
                    continue;

                step.rule.pattern = pattern;
            }

            if (rule.kind != RedactionRule::Kind::homeFolder)
                step.pattern = std::make_unique<CompiledPattern> (step.rule.pattern.c_str(), ruleFlags);

            steps.push_back (std::move (step));
        }
    }

    juce::String Redactor::apply (const juce::String& text, const juce::String& home) const
    {
        // The home folder is replaced in code points (letter case beyond ASCII included), the patterns run
        // over bytes; the text changes form only where the kind of rule changes.
        juce::String asText = text;
        std::string asBytes;
        bool inBytes = false;

        for (const auto& step : steps)
        {
            if (step.pattern == nullptr)
            {
                if (inBytes)
                    asText = fromBytes (asBytes);

                inBytes = false;
                asText = replaceHomeFolder (asText, home, step.rule.replacement);
                continue;
            }

            if (! inBytes)
                asBytes = asText.toStdString();

            inBytes = true;
            step.pattern->replaceAll (asBytes, step.rule.replacement);
        }

        return inBytes ? fromBytes (asBytes) : asText;
    }
}

namespace quelvora::privacy
{
    juce::String redactForReport (const juce::String& text)
    {
        return detail::reportRedactor().apply (text, detail::userHomePath());
    }

    juce::String redactLogLine (const juce::String& line)
    {
        return detail::logRedactor().apply (line, detail::userHomePath());
    }
}
