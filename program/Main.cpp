/*
 * Supplies the program's entry point, which JUCE's macro builds around the application class.
 */
#include "program/PluginScannerApplication.h"

START_JUCE_APPLICATION (PluginScannerApplication)
