/** A report store of an isolated user for the payload, approval and upload tests: this process's XDG
    folders point at the user, and reports are written into it as the crash handler and the review
    window leave them. */
#pragma once

#include "crash/QuelvoraCrashReports.h"
#include "tests/crash/CrashTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace quelvora::test::crash
{
    inline juce::File asFile (const fs::path& path) { return juce::File (path.string()); }

    /** The record of a segmentation fault at the given epoch second, as the crash path writes it. */
    inline std::string segfaultRecord (long long epoch = 1700000000)
    {
        return "QUELVORA CRASH REPORT\nApp: Quelvora 1.2.0.1 | workspace-release | 20261107-workspace\n"
               "Process: Quelvora Plugin Scanner\nOccurred epoch: " + std::to_string (epoch)
             + "\nException Code: Signal-11\nFault Module: Unknown\n";
    }

    class ReportStore : public ::testing::Test
    {
    protected:
        ReportStore()
        {
            environment.set ("XDG_CONFIG_HOME", user.configHome().string());
            environment.set ("XDG_DATA_HOME", user.dataHome().string());
            environment.set ("XDG_CACHE_HOME", user.cacheHome().string());
            environment.set ("TZ", std::string ("UTC"));
            tzset();
            fs::create_directories (store());
        }

        ~ReportStore() override
        {
            environment.set ("TZ", std::nullopt);
            tzset();
        }

        fs::path store() const { return storeFolder (user); }
        fs::path logs() const { return store().parent_path(); }

        /** A report with its metadata (as prepareSession writes it) and the record's content, last
            modified that many days ago. */
        juce::File addReport (const std::string& content = segfaultRecord(), double ageDays = 0)
        {
            const auto identifier = juce::Uuid().toString();
            const auto record = asFile (store()).getChildFile ("crash-" + identifier + ".txt");

            auto metadata = std::make_unique<juce::DynamicObject>();
            metadata->setProperty ("schema", 1);
            metadata->setProperty ("report_id", identifier);
            metadata->setProperty ("installation_id", juce::String::repeatedString ("a", 32));
            metadata->setProperty ("app_version", "1.2.0.1");
            metadata->setProperty ("build_id", "20261107-workspace");
            metadata->setProperty ("platform", "Linux");
            metadata->setProperty ("architecture", "x64");
            metadata->setProperty ("process", "Quelvora Plugin Scanner");
            metadata->setProperty ("channel", "workspace-release");
            EXPECT_TRUE (quelvora::writeJson (quelvora::CrashReports::sibling (record, "meta.json"), juce::var (metadata.release())));

            writeFile (record.getFullPathName().toStdString(), content);
            record.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (ageDays));
            return record;
        }

        /** A report the user approved with the given note. */
        juce::File addApprovedReport (double ageDays = 0, const juce::String& note = "When: At startup")
        {
            const auto record = addReport (segfaultRecord(), ageDays);
            EXPECT_TRUE (quelvora::CrashReports::approve (record, note, {}));
            return record;
        }

        static juce::String reportId (const juce::File& record)
        {
            return record.getFileNameWithoutExtension().substring (6);
        }

        IsolatedUser user;
        ScopedEnvironment environment;
    };
}
