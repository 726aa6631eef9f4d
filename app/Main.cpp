/*
 * Hands PluginScannerApplication to JUCE's macro, which defines the program's entry point.
 */
#include "app/PluginScannerApplication.h"

START_JUCE_APPLICATION (PluginScannerApplication)
