/** Shared by the popup glass tests: a clock of the test's own, the glass switched on for the test's
    length, and the glass's process-wide lists emptied before and after. */
#pragma once

#include "painters/PopupGlass.h"
#include "tests/painters/ManualClock.h"
#include "tests/theme/ThemeTestSupport.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    class PopupGlassTest : public ::testing::Test
    {
    protected:
        void SetUp() override { forgetGlass(); }

        void TearDown() override
        {
            popupglass::backdropSourceHook() = nullptr;
            forgetGlass();
        }

        static void forgetGlass()
        {
            namespace detail = popupglass::detail;
            detail::cache().clear();
            detail::pending().clear();
            detail::resting().clear();
            detail::trackedWindows().clear();
            detail::contextSurfaces().clear();
            detail::capturing() = false;
        }

        /** Blur 0.5 with glass opacity 1: strength 0.5, surface opacity 0.875. */
        static void switchGlassOn (float blur = 0.5f)
        {
            appearanceRuntimeState().glassBlur = blur;
            appearanceRuntimeState().glassOpacity = 1.0f;
        }

        ManualClock clock { 100'000.0 };
        double& now = clock.now;
        ThemeStateGuard theme; // puts the appearance record back
    };
}
