/*
 * Loads tab-separated tables from the source tree and reshapes them into the catalogue values that
 * tests compare against. Both catalogue readers take raw rows of text from readThemeTestData and
 * pick cells by position with at(), so a row that is too short throws instead of being read past
 * its end. Nothing is cached: each call reads its file again.
 */
#include "tests/theme/ThemeTestSupport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quelvora::test
{
    std::vector<std::vector<std::string>> readThemeTestData (const std::string& name)
    {
        const auto path = std::string (QUELVORA_TEST_SOURCE_DIR) + "/theme/data/" + name;
        std::ifstream in (path);

        if (! in)
            throw std::runtime_error ("cannot read " + path);

        std::vector<std::vector<std::string>> rows;

        for (std::string line; std::getline (in, line);)
        {
            if (line.empty() || line[0] == '#')
                continue;

            std::vector<std::string> cells;
            std::stringstream stream (line);

            // An empty cell between two tabs is kept, but one after the last tab is not: "a\t"
            // gives a single cell.
            for (std::string cell; std::getline (stream, cell, '\t');)
                cells.push_back (cell);

            rows.push_back (cells);
        }

        return rows;
    }

    std::vector<ExpectedEntry> expectedCatalogueEntries()
    {
        std::vector<ExpectedEntry> entries;

        for (const auto& cells : readThemeTestData ("catalogue_entries.tsv"))
            entries.push_back ({ std::stoi (cells.at (0)), cells.at (1), cells.at (2), std::stoi (cells.at (3)),
                                 cells.at (4), cells.at (5) == "true" });

        return entries;
    }

    std::map<int, std::map<std::string, std::string>> expectedFullColours()
    {
        const auto rows = readThemeTestData ("catalogue_full_colours.tsv");
        const auto& header = rows.at (0);
        std::map<int, std::map<std::string, std::string>> entries;

        // The table is turned on its side: the header names an entry index per column and each row
        // starts with its slot name, so both loops skip position 0.
        for (size_t r = 1; r < rows.size(); ++r)
            for (size_t column = 1; column < header.size(); ++column)
                entries[std::stoi (header[column])][rows[r].at (0)] = rows[r].at (column);

        return entries;
    }
}
