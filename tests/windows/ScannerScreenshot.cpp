// Takes a picture of the scanner window as the screen shows it, title bar included:
//
//     xvfb-run -a --server-args="-screen 0 1920x1080x24" build/quelvora-scanner-screenshot out.png [key...]
//
// The scanner runs with a temporary home and XDG folders; the window is closed through its own close
// button afterwards. Keys given after the file (xdotool key names, such as Tab or shift+Tab) are
// pressed in turn once the window has the input focus, so that the picture shows a focus or an open
// dialog; the picture is then of every window of the program, the top-most one when there are two.
// A language settings file named by QUELVORA_LANGUAGE_SETTINGS_FILE is handed on, so the picture can
// show a language (its catalogue is looked for in Assets/Localization under the working folder).
#include "tests/support/ScannerProcess.h"
#include "tests/support/PngFile.h"
#include "tests/support/X11Capture.h"
#include "tests/support/X11Window.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <iostream>
#include <map>

int main (int argc, char** argv)
{
    using namespace quelvora::test;

    if (argc < 2)
    {
        std::cerr << "usage: quelvora-scanner-screenshot <picture.png> [key...]\n";
        return 2;
    }

    if (! x11::displayAvailable())
    {
        std::cerr << "no X display; run it under xvfb-run\n";
        return 1;
    }

    IsolatedUser user;
    std::map<std::string, std::string> environment;

    if (const auto* language = std::getenv ("QUELVORA_LANGUAGE_SETTINGS_FILE"))
        environment["QUELVORA_LANGUAGE_SETTINGS_FILE"] = language;

    ScannerProcess scanner (user, {}, environment);
    const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));

    if (! window.has_value())
    {
        std::cerr << "the scanner window did not appear\n" << scanner.standardError();
        return 1;
    }

    // Every part of the window has had its first paint once the picture no longer changes.
    if (! x11::waitForPictureAtRest (*window))
        std::cerr << "the window kept changing; the picture is of one moment of it\n";

    auto shown = *window;

    if (argc > 2)
    {
        x11::runCommand ("xdotool windowfocus --sync " + *window);

        // A key that opened a dialog moves the input focus there; the keys after it go where the
        // focus is.
        for (int i = 2; i < argc; ++i)
            if (! x11::pressKey (*window, argv[i]))
                x11::runCommand (std::string ("xdotool key ") + argv[i]);

        if (! x11::waitForPictureAtRest (*window))
            std::cerr << "the window kept changing after the keys\n";

        if (const auto dialog = x11::waitForSecondWindow (scanner.pid(), *window); dialog.has_value())
            shown = *dialog;
    }

    const auto picture = x11::capture (shown);
    x11::runCommand ("xdotool key Escape");

    x11::clickScannerCloseButton (*window);
    scanner.waitForExit (std::chrono::seconds (15));

    if (picture.width == 0)
    {
        std::cerr << "the window could not be read\n";
        return 1;
    }

    const auto image = opaqueImage (picture.width, picture.height, [&] (int x, int y) { return picture.at (x, y); });
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! writePng (image, file))
    {
        std::cerr << "could not write " << argv[1] << "\n";
        return 1;
    }

    std::cout << file.getFullPathName() << "\n";
    return 0;
}
