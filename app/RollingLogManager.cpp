#include "app/RollingLogManager.h"

void RollingLogManager::initialise() {}

void RollingLogManager::shutdown()
{
    juce::Logger::setCurrentLogger (nullptr);
}
