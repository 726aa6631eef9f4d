#include "crash/CrashHandler.h"

void CrashHandler::initialise (const juce::String&, const juce::File&) {}

void CrashHandler::shutdown() {}
