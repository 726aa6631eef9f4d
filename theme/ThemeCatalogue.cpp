#include "theme/ThemeManager.h"

#include "theme/QuelvoraPaletteMakers.h"

// The built-in theme catalogue: 213 entries in id order. Most entries are a handful of numbers handed to
// a palette maker; the hand-designed ones list their colours. Each hand-designed entry is its own
// design: opaque colours, a background brighter than 0.58 exactly on the light ones, dark text on light
// and bright text on dark backgrounds, amber, red and green status extras (positions 2, 3 and 4), and
// colours that follow the colour word of the key.

namespace
{
    using namespace quelvora::theme;

    /** A theme made with makePalette: bg, panel, panelAlt, line, accent, accentSoft, text, dim, hot, glow,
        chrome, accent2 and accent3, then the seven extras. The Light Silver rows derive extras 5 from
        their background, so their row holds 0 there. */
    struct PaletteRow
    {
        int id;
        const char* key;
        const char* displayName;
        bool isLight;
        std::uint32_t colours[13];
        std::uint32_t extras[7];
    };

    /** A fully given dark theme: the thirteen makePalette colours, then the three backdrop tints. */
    struct FixedRow
    {
        int id;
        const char* key;
        const char* displayName;
        std::uint32_t colours[16];
    };

    struct NoirRow { int id; const char* key; const char* displayName; float hue; std::uint32_t extras[7]; };
    struct RoomRow { int id; const char* key; const char* displayName; float hue; bool isLight; };
    struct DarkColourRow { int id; const char* key; const char* displayName; float surfaceHue, accentHue; };
    struct ColourfulRow { int id; const char* key; const char* displayName; float hue; std::uint32_t c1, c2, c3; };
    struct VariationRow { int id; const char* key; const char* displayName; float turn; };

    // clang-format off
    constexpr PaletteRow paletteRows[] = {
        { 0, "cold-steel", "QuelVORA Cold Steel", false,
          { 0xff070a0f, 0xff10151d, 0xff171e28, 0xff344250, 0xff82dfff, 0xff39768d, 0xfff2f7fb, 0xff94a3b1, 0xffff6b83, 0xff9be7ff, 0xff222b35, 0xff57d7a0, 0xffffc861 },
          { 0xff4ee19a, 0xffff5d6c, 0xffffc861, 0xffff5d6c, 0xff4ee19a, 0xff26333e, 0xff8ddfff } },
        { 1, "black-ice", "QuelVORA Black Ice", false,
          { 0xff080c0e, 0xff10161a, 0xff182025, 0xff263e4b, 0xff94ecff, 0xff557c85, 0xffe9f2f7, 0xff8ba4b2, 0xffff4de2, 0xffbdf3ff, 0xff1b262d, 0xffabd2f5, 0xffa073ff },
          { 0xffabd2f5, 0xffff4de2, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff1c2a32, 0xffb4f2ff } },
        { 2, "matrix", "QuelVORA Matrix", false,
          { 0xff020903, 0xff061409, 0xff0b200f, 0xff094613, 0xff13eb35, 0xff1b7a2a, 0xffc6f7ce, 0xff8bb292, 0xffdbff4d, 0xff6eff85, 0xff0a280f, 0xff71e055, 0xff73ffd5 },
          { 0xff71e055, 0xffdbff4d, 0xffffca61, 0xffff576c, 0xff51e095, 0xff0b2d10, 0xff5bff75 } },
        { 3, "royal-violet", "QuelVORA Royal Violet", false,
          { 0xff160b24, 0xff1e112f, 0xff27173b, 0xff351261, 0xffb557ff, 0xff643a85, 0xffefe9f7, 0xff9d8bb2, 0xffff4da2, 0xffd197ff, 0xff281442, 0xffe0c255, 0xfffc73ff },
          { 0xffe0c255, 0xffff4da2, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff2b1447, 0xffcb89ff } },
        { 4, "carbon-amber", "QuelVORA Carbon Amber", false,
          { 0xff141312, 0xff201e1c, 0xff2b2927, 0xff524941, 0xffff9f1f, 0xff855a21, 0xfff7f0e9, 0xffb2aaa2, 0xffff624d, 0xffffc374, 0xff33302d, 0xff55b7e0, 0xffffa573 },
          { 0xff55b7e0, 0xffff624d, 0xffffb961, 0xffff5274, 0xff51e076, 0xff38332f, 0xffffbb62 } },
        { 5, "legacy-deep-navy", "QuelVORA Legacy Deep Navy", false,
          { 0xff020611, 0xff050b17, 0xff0a1325, 0xff173454, 0xff00d7ff, 0xff145a7a, 0xfff1f6ff, 0xff71809b, 0xffff2d87, 0xff795cff, 0xff081326, 0xff00d9ad, 0xff9c72ff },
          { 0xff00d9ad, 0xffff2d87, 0xffffc857, 0xffff4f78, 0xff00d9ad, 0xff10243d, 0xff00d7ff } },
        { 6, "blood-moon", "QuelVORA Blood Moon", false,
          { 0xff170506, 0xff22090b, 0xff2e0e10, 0xff54070b, 0xffeb2631, 0xff7a2328, 0xfff7e9e9, 0xffb28b8e, 0xffff824d, 0xffff7a82, 0xff360b0d, 0xffe08755, 0xffff73ae },
          { 0xffe08755, 0xffff824d, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff3b0b0e, 0xffff6972 } },
        { 7, "studio-neutral", "QuelVORA Studio Neutral", false,
          { 0xff1f2021, 0xff2a2b2d, 0xff353638, 0xff51565e, 0xff81b8eb, 0xff4b647a, 0xffe9eef7, 0xffa7abb2, 0xffff4d62, 0xffb8ddff, 0xff3c3d40, 0xff55e0b7, 0xffffc773 },
          { 0xff55e0b7, 0xffff4d62, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff3d4045, 0xffafd8ff } },
        { 8, "midnight-circuit", "QuelVORA Midnight Circuit", false,
          { 0xff070c1a, 0xff0c1325, 0xff121b30, 0xff0e2357, 0xff30f2f2, 0xff287e7e, 0xffe9edf7, 0xff8b96b2, 0xffff4dcd, 0xff81ffff, 0xff101b38, 0xff55e08d, 0xff73bcff },
          { 0xff55e08d, 0xffff4dcd, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff101d3d, 0xff70ffff } },
        { 9, "neon-abyss", "QuelVORA Neon Abyss", false,
          { 0xff020b0f, 0xff06131b, 0xff0a1c26, 0xff02324c, 0xff0dffe2, 0xff1a8578, 0xffe9f2f7, 0xff8ba4b2, 0xffff4db8, 0xff69ffed, 0xff07202e, 0xffe055ca, 0xff739aff },
          { 0xffe055ca, 0xffff4db8, 0xffffca61, 0xffff576c, 0xff51e095, 0xff072333, 0xff55ffeb } },
        { 10, "deep-space", "QuelVORA Deep Space", false,
          { 0xff05050f, 0xff0b0a1b, 0xff110f26, 0xff130e4c, 0xff66a3ff, 0xff415c85, 0xffeae9f7, 0xff8e8bb2, 0xfff14dff, 0xffa0c6ff, 0xff100e2e, 0xffa355e0, 0xffffe973 },
          { 0xffa355e0, 0xfff14dff, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff110f33, 0xff94bfff } },
        { 11, "oceanic", "QuelVORA Oceanic", false,
          { 0xff07171f, 0xff0c212a, 0xff122b36, 0xff09435c, 0xff45e0f5, 0xff31767f, 0xffe9f3f7, 0xff8ba7b2, 0xffff6d4d, 0xff8df1ff, 0xff0d2f3d, 0xff55e0b7, 0xff73abff },
          { 0xff55e0b7, 0xffff6d4d, 0xffffb961, 0xffff5274, 0xff51e076, 0xff0e3342, 0xff7ef0ff } },
        { 12, "ultraviolet", "QuelVORA Ultraviolet", false,
          { 0xff11061a, 0xff190a25, 0xff221030, 0xff340957, 0xffb02eff, 0xff612885, 0xfff1e9f7, 0xffa18bb2, 0xffff4da2, 0xffce7dff, 0xff250c38, 0xffe055b9, 0xff7e73ff },
          { 0xffe055b9, 0xffff4da2, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff280d3d, 0xffc76dff } },
        { 13, "graphite-cyan", "QuelVORA Graphite Cyan", false,
          { 0xff1a1b1c, 0xff252628, 0xff2f3133, 0xff4b5259, 0xff2cdaf2, 0xff26737e, 0xffe9f0f7, 0xffa5acb2, 0xffff624d, 0xff7defff, 0xff36383b, 0xff559ee0, 0xff73ffd5 },
          { 0xff559ee0, 0xffff624d, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff383c40, 0xff6dedff } },
        { 14, "titanium-blue", "QuelVORA Titanium Blue", false,
          { 0xff1b1e21, 0xff25282d, 0xff2f3338, 0xff454f5e, 0xff4791ff, 0xff335485, 0xffe9eef7, 0xff9da6b2, 0xffffa24d, 0xff8dbbff, 0xff343940, 0xff55d0e0, 0xff7673ff },
          { 0xff55d0e0, 0xffffa24d, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff363c45, 0xff7eb2ff } },
        { 15, "emerald-noir", "QuelVORA Emerald Noir", false,
          { 0xff050d08, 0xff0b1810, 0xff112419, 0xff154a2a, 0xff21d96a, 0xff1f7140, 0xffe9f7ee, 0xff8bb29b, 0xffffcd4d, 0xff79ffae, 0xff112b1c, 0xff55e0c7, 0xff76ff73 },
          { 0xff55e0c7, 0xffffcd4d, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff12301e, 0xff67ffa4 } },
        { 16, "crimson-studio", "QuelVORA Crimson Studio", false,
          { 0xff1a1213, 0xff251b1c, 0xff302425, 0xff573439, 0xffe61c3a, 0xff771e2b, 0xfff7e9ea, 0xffb29397, 0xffff624d, 0xffff7489, 0xff382729, 0xffe07f55, 0xffff73b6 },
          { 0xffe07f55, 0xffff624d, 0xffffca61, 0xffff576c, 0xff51e095, 0xff3d292b, 0xffff6279 } },
        { 17, "sunset-voltage", "QuelVORA Sunset Voltage", false,
          { 0xff1b0c1f, 0xff25122a, 0xff301936, 0xff4e195c, 0xffff8126, 0xff854d25, 0xfff4e9f7, 0xffab8bb2, 0xffff4d6d, 0xffffb179, 0xff36173d, 0xffe05598, 0xffffe973 },
          { 0xffe05598, 0xffff4d6d, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff3a1842, 0xffffa767 } },
        { 18, "amethyst-smoke", "QuelVORA Amethyst Smoke", false,
          { 0xff241e26, 0xff2f2832, 0xff39323d, 0xff5a4563, 0xffba73e6, 0xff644577, 0xfff3e9f7, 0xffab9ab2, 0xffff4d97, 0xffe1b0ff, 0xff403645, 0xffe055ca, 0xff8f73ff },
          { 0xffe055ca, 0xffff4d97, 0xffffb961, 0xffff5274, 0xff51e076, 0xff44374a, 0xffdda6ff } },
        { 19, "cobalt-reactor", "QuelVORA Cobalt Reactor", false,
          { 0xff060d1f, 0xff0b142a, 0xff111b36, 0xff071f5c, 0xff246eff, 0xff244585, 0xffe9edf7, 0xff8b96b2, 0xff4dffff, 0xff77a5ff, 0xff0c1a3d, 0xff55d0e0, 0xff7e73ff },
          { 0xff55d0e0, 0xff4dffff, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff0d1c42, 0xff659aff } },
        { 20, "teal-foundry", "QuelVORA Teal Foundry", false,
          { 0xff081a17, 0xff0d2522, 0xff13302d, 0xff10574e, 0xff2bd9ba, 0xff247163, 0xffe9f7f6, 0xff8bb2ae, 0xffff8d4d, 0xff81ffe8, 0xff113833, 0xffe09055, 0xff73eeff },
          { 0xffe09055, 0xffff8d4d, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff113d38, 0xff70ffe5 } },
        { 21, "rose-quartz-dark", "QuelVORA Rose Quartz Dark", false,
          { 0xff24191c, 0xff2f2226, 0xff3b2c30, 0xff613b46, 0xffff9ebb, 0xff855a67, 0xfff7e9ed, 0xffb2939d, 0xffff4d4d, 0xffffc3d5, 0xff422e34, 0xff55b7e0, 0xffff73c7 },
          { 0xff55b7e0, 0xffff4d4d, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff472f37, 0xffffbbd0 } },
        { 22, "golden-console", "QuelVORA Golden Console", false,
          { 0xff1a150e, 0xff251f16, 0xff30291e, 0xff574427, 0xfffac232, 0xff82692a, 0xfff7f1e9, 0xffb2a38b, 0xffff824d, 0xffffdc81, 0xff382e1f, 0xffe09855, 0xfffff173 },
          { 0xffe09855, 0xffff824d, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff3d3220, 0xffffd770 } },
        { 23, "infrared", "QuelVORA Infrared", false,
          { 0xff1a0606, 0xff250b0b, 0xff301111, 0xff570b0b, 0xffff1b14, 0xff85201d, 0xfff7e9e9, 0xffb28b8b, 0xffffa24d, 0xffff726e, 0xff380e0e, 0xffe08755, 0xffff7394 },
          { 0xffe08755, 0xffffa24d, 0xffffca61, 0xffff576c, 0xff51e095, 0xff3d0f0f, 0xffff605b } },
        { 24, "frostbite-dark", "QuelVORA Frostbite Dark", false,
          { 0xff0f191f, 0xff17232a, 0xff1f2d36, 0xff24485c, 0xffa6efff, 0xff5d7d85, 0xffe9f2f7, 0xff8ba4b2, 0xff704dff, 0xffc8f5ff, 0xff1f323d, 0xff558de0, 0xff73ffff },
          { 0xff558de0, 0xff704dff, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff1f3642, 0xffc1f4ff } },
        { 25, "analog-night", "QuelVORA Analog Night", false,
          { 0xff1a1613, 0xff25201c, 0xff302a26, 0xff574539, 0xfff2a45c, 0xff7e5b3c, 0xfff7efe9, 0xffb2a397, 0xffff4d4d, 0xffffcc9d, 0xff38302a, 0xffe0b955, 0xffff8c73 },
          { 0xffe0b955, 0xffff4d4d, 0xffffb961, 0xffff5274, 0xff51e076, 0xff3d332c, 0xffffc590 } },
        { 26, "void-mono", "QuelVORA Void Mono", false,
          { 0xff080808, 0xff131313, 0xff1f1f1f, 0xff453f3f, 0xffdbdbdb, 0xff727272, 0xfff7f7f7, 0xffb2abab, 0xffff4d62, 0xffffffff, 0xff262626, 0xffacb4bf, 0xffffffff },
          { 0xffacb4bf, 0xffff4d62, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff2b2929, 0xffffffff } },
        { 27, "night-city-2099", "QuelVORA Night City 2099", false,
          { 0xff0a0714, 0xff110d20, 0xff18132b, 0xff201352, 0xffffe819, 0xff857a1f, 0xffebe9f7, 0xff938bb2, 0xffff4dcd, 0xfffff171, 0xff181233, 0xff55e0e0, 0xffff73f1 },
          { 0xff55e0e0, 0xffff4dcd, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff1a1338, 0xffffef5e } },
        { 28, "vapor-grid", "QuelVORA Vapor Grid", false,
          { 0xff10091f, 0xff180f2a, 0xff201536, 0xff29115c, 0xffff47cc, 0xff85336e, 0xffede9f7, 0xff988bb2, 0xffff4d82, 0xffff8ddf, 0xff20123d, 0xff55e0e0, 0xffc173ff },
          { 0xff55e0e0, 0xffff4d82, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff221342, 0xffff7edb } },
        { 29, "synthwave-sunset", "QuelVORA Synthwave Sunset", false,
          { 0xff17081f, 0xff210d2a, 0xff2a1336, 0xff420c5c, 0xffff4079, 0xff853049, 0xfff3e9f7, 0xffa68bb2, 0xffffb84d, 0xffff88ac, 0xff2f0f3d, 0xffe09055, 0xffe373ff },
          { 0xffe09055, 0xffffb84d, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff321042, 0xffff79a1 } },
        { 30, "cyber-sakura", "QuelVORA Cyber Sakura", false,
          { 0xff170a12, 0xff22111b, 0xff2e1825, 0xff541d3e, 0xffff94c1, 0xff855569, 0xfff7e9f1, 0xffb28ba3, 0xffff4dcd, 0xffffbdd8, 0xff36182a, 0xff55e0e0, 0xffff738c },
          { 0xff55e0e0, 0xffff4dcd, 0xffffca61, 0xffff576c, 0xff51e095, 0xff3b192d, 0xffffb4d4 } },
        { 31, "laser-arcade", "QuelVORA Laser Arcade", false,
          { 0xff03030d, 0xff060718, 0xff0b0c24, 0xff06094a, 0xff1eff19, 0xff21851f, 0xffe9e9f7, 0xff8b8db2, 0xffffed4d, 0xff74ff71, 0xff090a2b, 0xffe05577, 0xff73abff },
          { 0xffe05577, 0xffffed4d, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff090b30, 0xff62ff5e } },
        { 32, "toxic-chrome", "QuelVORA Toxic Chrome", false,
          { 0xff171a17, 0xff222522, 0xff2d302c, 0xff4a5747, 0xff92f218, 0xff547e1e, 0xffebf7e9, 0xffa6b2a3, 0xff4dff69, 0xffc0ff71, 0xff343832, 0xff55e0e0, 0xfff4ff73 },
          { 0xff55e0e0, 0xff4dff69, 0xffffb961, 0xffff5274, 0xff51e076, 0xff363d34, 0xffb8ff5e } },
        { 33, "hologram-blue", "QuelVORA Hologram Blue", false,
          { 0xff060e1a, 0xff0b1625, 0xff111e30, 0xff0b2a57, 0xff4dafff, 0xff366185, 0xffe9eef7, 0xff8b9bb2, 0xffc64dff, 0xff90cdff, 0xff0e1f38, 0xff55d0e0, 0xff73ffee },
          { 0xff55d0e0, 0xffc64dff, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff0f213d, 0xff82c7ff } },
        { 34, "digital-orchid", "QuelVORA Digital Orchid", false,
          { 0xff1f0f1e, 0xff2a1729, 0xff361f35, 0xff5c245a, 0xfffc73ff, 0xff834785, 0xfff7e9f7, 0xffb28bb1, 0xffff4d82, 0xfffda8ff, 0xff3d1f3c, 0xff55e08d, 0xffff73c7 },
          { 0xff55e08d, 0xffff4d82, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff421f41, 0xfffd9dff } },
        { 35, "miami-afterdark", "QuelVORA Miami Afterdark", false,
          { 0xff0a121a, 0xff111b25, 0xff172430, 0xff193957, 0xffff66af, 0xff854161, 0xffe9f0f7, 0xff8ba0b2, 0xffff4d6d, 0xffffa0ce, 0xff162838, 0xff55e0c7, 0xffffc773 },
          { 0xff55e0c7, 0xffff4d6d, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff172b3d, 0xffff94c7 } },
        { 36, "glitch-candy", "QuelVORA Glitch Candy", false,
          { 0xff130d1a, 0xff1c1425, 0xff261c30, 0xff3c2257, 0xffff73c7, 0xff85476c, 0xfff0e9f7, 0xff9f8bb2, 0xff4dc9ff, 0xffffa8dc, 0xff2a1c38, 0xff55e0b7, 0xfffff173 },
          { 0xff55e0b7, 0xff4dc9ff, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff2d1d3d, 0xffff9dd8 } },
        { 37, "obsidian-mono", "QuelVORA Obsidian Mono", false,
          { 0xff0a0a0b, 0xff151517, 0xff1f2022, 0xff3b3c49, 0xffd3d3e0, 0xff6f6f75, 0xffe9e9f7, 0xffa3a4b2, 0xffff4d62, 0xfff6f6ff, 0xff26262a, 0xffaaaab2, 0xfff5f5ff },
          { 0xffaaaab2, 0xffff4d62, 0xffffca61, 0xffff576c, 0xff51e095, 0xff28292f, 0xfff4f5ff } },
        { 38, "carbon-mono", "QuelVORA Carbon Mono", false,
          { 0xff1a1a1a, 0xff252525, 0xff303030, 0xff575050, 0xffcccccc, 0xff6a6a6a, 0xfff7f7f7, 0xffb2abab, 0xffff4d4d, 0xffffffff, 0xff383838, 0xff9e9e9e, 0xffffffff },
          { 0xff9e9e9e, 0xffff4d4d, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff3d3a3a, 0xffffffff } },
        { 39, "oled-black", "QuelVORA OLED Black", false,
          { 0xff000000, 0xff0b0b0b, 0xff171717, 0xff3d3838, 0xffffffff, 0xff858585, 0xfff7f7f7, 0xffb2abab, 0xff4dc9ff, 0xffffffff, 0xff1f1f1f, 0xffb8b8b8, 0xffffffff },
          { 0xffb8b8b8, 0xff4dc9ff, 0xffffb961, 0xffff5274, 0xff51e076, 0xff242222, 0xffffffff } },
        { 40, "gunmetal-mono", "QuelVORA Gunmetal Mono", false,
          { 0xff242629, 0xff2f3234, 0xff393d40, 0xff515c66, 0xffc5d1db, 0xff686d72, 0xffe9f0f7, 0xffa2aab2, 0xffff624d, 0xffeff7ff, 0xff3f4347, 0xff99a3ad, 0xfff0f8ff },
          { 0xff99a3ad, 0xffff624d, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff40464d, 0xffedf6ff } },
        { 41, "ink-studio", "QuelVORA Ink Studio", false,
          { 0xff0c0d12, 0xff14161d, 0xff1d1f29, 0xff2c334f, 0xfff2eddf, 0xff7e7c75, 0xffe9ecf7, 0xff8f97b2, 0xffff4d62, 0xfffffbf2, 0xff1f2330, 0xff7d89b2, 0xffcce0ff },
          { 0xff7d89b2, 0xffff4d62, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff212636, 0xfffffbf1 } },
        { 42, "colorful-aurora", "QuelVORA Colorful Aurora", false,
          { 0xff081217, 0xff0e1c22, 0xff14262e, 0xff144154, 0xff30f27e, 0xff287e4b, 0xffe9f3f7, 0xff8ba7b2, 0xff4dffff, 0xff81ffb3, 0xff132b36, 0xffa355e0, 0xffff73c7 },
          { 0xffa355e0, 0xff4dffff, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff142f3b, 0xff70ffa9 } },
        { 43, "prism-riot", "QuelVORA Prism Riot", false,
          { 0xff130e1a, 0xff1c1625, 0xff261e30, 0xff3c2757, 0xffff33eb, 0xff852a7c, 0xffefe9f7, 0xff9d8bb2, 0xffff624d, 0xffff81f2, 0xff2a1f38, 0xffe0d255, 0xff73ffff },
          { 0xffe0d255, 0xffff624d, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff2d203d, 0xffff70f1 } },
        { 44, "tropical-neon", "QuelVORA Tropical Neon", false,
          { 0xff081a14, 0xff0d251e, 0xff133028, 0xff105742, 0xffff4d6d, 0xff853644, 0xffe9f7f3, 0xff8bb2a7, 0xffffa24d, 0xffff90a4, 0xff11382c, 0xff9be055, 0xffffe073 },
          { 0xff9be055, 0xffffa24d, 0xffffca61, 0xffff576c, 0xff51e095, 0xff113d30, 0xffff8299 } },
        { 45, "candy-spectrum", "QuelVORA Candy Spectrum", false,
          { 0xff1a111f, 0xff25192a, 0xff2f2136, 0xff4c295c, 0xffff80bd, 0xff854c67, 0xfff3e9f7, 0xffa68bb2, 0xffdb4dff, 0xffffb0d6, 0xff34223d, 0xff55b7e0, 0xfffff973 },
          { 0xff55b7e0, 0xffdb4dff, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff382342, 0xffffa6d1 } },
        { 46, "solar-flare", "QuelVORA Solar Flare", false,
          { 0xff1a0b08, 0xff25110d, 0xff301913, 0xff571d10, 0xffff8514, 0xff854f1d, 0xfff7ebe9, 0xffb2928b, 0xffffcd4d, 0xffffb36e, 0xff381811, 0xffe0ca55, 0xffff7373 },
          { 0xffe0ca55, 0xffffcd4d, 0xffffb961, 0xffff5274, 0xff51e076, 0xff3d1911, 0xffffaa5b } },
        { 47, "electric-lagoon", "QuelVORA Electric Lagoon", false,
          { 0xff051a1a, 0xff0a2525, 0xff0f3030, 0xff075757, 0xff26ffff, 0xff258585, 0xffe9f7f7, 0xff8bb2b2, 0xffff4db8, 0xff79ffff, 0xff0b3838, 0xff558de0, 0xff73ffab },
          { 0xff558de0, 0xffff4db8, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff0c3d3d, 0xff67ffff } },
        { 48, "chroma-storm", "QuelVORA Chroma Storm", false,
          { 0xff161821, 0xff1e212d, 0xff272b38, 0xff343d5e, 0xff7a59ff, 0xff4a3b85, 0xffe9ecf7, 0xff8f97b2, 0xffffe24d, 0xffad98ff, 0xff292e40, 0xff55e0e0, 0xffff73d8 },
          { 0xff55e0e0, 0xffffe24d, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff2b3045, 0xffa28bff } },
        { 49, "lime-circuit", "QuelVORA Lime Circuit", false,
          { 0xff090f07, 0xff101b0d, 0xff182614, 0xff244c1a, 0xffa1f21d, 0xff5a7e20, 0xffebf7e9, 0xff93b28b, 0xff4dc9ff, 0xffcaff74, 0xff1a2e15, 0xff55e0b7, 0xfffff173 },
          { 0xff55e0b7, 0xff4dc9ff, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff1c3316, 0xffc3ff62 } },
        { 50, "ultraviolet-pop", "QuelVORA Ultraviolet Pop", false,
          { 0xff15091f, 0xff1e0f2a, 0xff271536, 0xff3b115c, 0xffc240ff, 0xff6a3085, 0xfff1e9f7, 0xffa18bb2, 0xffff4d82, 0xffd988ff, 0xff2a123d, 0xffe055a9, 0xff73e6ff },
          { 0xffe055a9, 0xffff4d82, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff2d1342, 0xffd479ff } },
        { 51, "coral-pulse", "QuelVORA Coral Pulse", false,
          { 0xff1c1312, 0xff281c1b, 0xff332524, 0xff593631, 0xffff7d6b, 0xff854b43, 0xfff7eae9, 0xffb2938f, 0xffff4d82, 0xffffaea3, 0xff3b2926, 0xff55e0d0, 0xffffc773 },
          { 0xff55e0d0, 0xffff4d82, 0xffffca61, 0xffff576c, 0xff51e095, 0xff402a27, 0xffffa497 } },
        { 52, "vip-black-amethyst", "QuelVORA VIP Black Amethyst", false,
          { 0xff070608, 0xff110f13, 0xff1c181f, 0xff3c2d45, 0xffb667e6, 0xff624077, 0xfff2e9f7, 0xffa897b2, 0xffff4db8, 0xffdea8ff, 0xff231d26, 0xffd555e0, 0xffa073ff },
          { 0xffd555e0, 0xffff4db8, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff271f2b, 0xffda9dff } },
        { 53, "vip-black-ruby", "QuelVORA VIP Black Ruby", false,
          { 0xff080506, 0xff130e0f, 0xff1f1718, 0xff452a2f, 0xffd92147, 0xff711f30, 0xfff7e9eb, 0xffb29399, 0xffff824d, 0xffff7995, 0xff261b1d, 0xffe05555, 0xffff73b6 },
          { 0xffe05555, 0xffff824d, 0xffffb961, 0xffff5274, 0xff51e076, 0xff2b1d1f, 0xffff6787 } },
        { 54, "vip-black-gold", "QuelVORA VIP Black Gold", false,
          { 0xff080705, 0xff13110e, 0xff1f1c17, 0xff453c2a, 0xffebbd46, 0xff7a6631, 0xfff7f2e9, 0xffb2a893, 0xffff8d4d, 0xffffe090, 0xff26221b, 0xffe0a055, 0xffffe973 },
          { 0xffe0a055, 0xffff8d4d, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff2b261d, 0xffffdc82 } },
        { 55, "vip-black-emerald", "QuelVORA VIP Black Emerald", false,
          { 0xff050806, 0xff0e1310, 0xff171f1a, 0xff2a4535, 0xff33cc70, 0xff266a42, 0xffe9f7ee, 0xff93b2a0, 0xffffe24d, 0xff88ffb8, 0xff1b261f, 0xff55e0b7, 0xff73ff81 },
          { 0xff55e0b7, 0xffffe24d, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff1d2b23, 0xff79ffaf } },
        { 56, "vip-black-sapphire", "QuelVORA VIP Black Sapphire", false,
          { 0xff060709, 0xff0e1014, 0xff161920, 0xff273046, 0xff3472eb, 0xff29457a, 0xffe9edf7, 0xff8f99b2, 0xffffcd4d, 0xff84aeff, 0xff1a1e28, 0xff55aee0, 0xff7378ff },
          { 0xff55aee0, 0xffffcd4d, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff1c202d, 0xff74a3ff } },
        { 57, "vip-black-rose", "QuelVORA VIP Black Rose", false,
          { 0xff080607, 0xff130f11, 0xff1f191b, 0xff452f37, 0xfff587ae, 0xff7f4f60, 0xfff7e9ee, 0xffb29aa3, 0xffff824d, 0xffffb8d1, 0xff261e21, 0xffe055a9, 0xffff7384 },
          { 0xffe055a9, 0xffff824d, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff2b2024, 0xffffafcc } },
        { 58, "vip-black-platinum", "QuelVORA VIP Black Platinum", false,
          { 0xff090909, 0xff141414, 0xff1f1f20, 0xff3e4146, 0xffdadfe6, 0xff727477, 0xffedf1f7, 0xffa8acb2, 0xffff4d62, 0xfff7faff, 0xff262728, 0xffbbc0c7, 0xfffff5e6 },
          { 0xffbbc0c7, 0xffff4d62, 0xffffca61, 0xffff576c, 0xff51e095, 0xff292a2d, 0xfff6faff } },
        { 59, "vip-black-copper", "QuelVORA VIP Black Copper", false,
          { 0xff090706, 0xff14110f, 0xff201b18, 0xff46342a, 0xffd67545, 0xff6f442f, 0xfff7eee9, 0xffb29f93, 0xffffb84d, 0xffffb793, 0xff28201c, 0xffe09855, 0xffff8c73 },
          { 0xffe09855, 0xffffb84d, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff2d231e, 0xffffae86 } },
        { 60, "vip-black-pearl", "QuelVORA VIP Black Pearl", false,
          { 0xff0a0a0a, 0xff161514, 0xff21201f, 0xff47433d, 0xfff5ede1, 0xff7f7c77, 0xfff7f1e9, 0xffb2aea7, 0xffff4d82, 0xfffffaf2, 0xff292826, 0xffc1d3db, 0xffffe0f3 },
          { 0xffc1d3db, 0xffff4d82, 0xffffb961, 0xffff5274, 0xff51e076, 0xff2e2c29, 0xfffff9f1 } },
        { 61, "vip-black-teal", "QuelVORA VIP Black Teal", false,
          { 0xff050807, 0xff0e1312, 0xff171f1e, 0xff2a4542, 0xff2ad1bd, 0xff236d64, 0xffe9f7f6, 0xff93b2af, 0xffff624d, 0xff81fff0, 0xff1b2625, 0xff55d0e0, 0xff73ffbc },
          { 0xff55d0e0, 0xffff624d, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff1d2b2a, 0xff70ffee } },
        { 62, "light-porcelain", "QuelVORA Light Porcelain", true,
          { 0xffe0e4e9, 0xfff7f9fb, 0xffcdd4dc, 0xff8996a3, 0xff607080, 0xffaeb8c2, 0xff101820, 0xff4a5663, 0xffbe3158, 0xff7d8a96, 0xffc4ccd6, 0xff147d69, 0xff8a5ac2 },
          { 0xff168264, 0xffc13b55, 0xffa86400, 0xffbd294b, 0xff147a5d, 0xffbcc8d5, 0xff087da4 } },
        { 63, "light-silver", "QuelVORA Light Silver", true,
          { 0xffdadfe6, 0xffeef0f2, 0xffc2c9d4, 0xff8994a3, 0xff546b8c, 0xffb6c5db, 0xff121821, 0xff465161, 0xffbd2f49, 0xff8497b3, 0xffbac1cc, 0xff1b8578, 0xff9753b8 },
          { 0xff1b8578, 0xffbd2f49, 0xffa35300, 0xffbd264c, 0xff117a3b, 0xffc2cad6, 0xff425777 } },
        { 64, "light-mist", "QuelVORA Light Mist", true,
          { 0xffdde8ed, 0xfff4f8fa, 0xffc4d4db, 0xff849aa3, 0xff3d8e99, 0xffa4d5db, 0xff121d21, 0xff465961, 0xffbd2f40, 0xff75b6bf, 0xffbbccd4, 0xff1b855e, 0xff6753b8 },
          { 0xff1b855e, 0xffbd2f40, 0xffa86000, 0xffbd2645, 0xff117a48, 0xffbdcfd6, 0xff2e7882 } },
        { 65, "light-sand", "QuelVORA Light Sand", true,
          { 0xffede2cc, 0xfffaf6ee, 0xffdbcdb1, 0xffa39272, 0xff9e6937, 0xffdbbc9f, 0xff211c12, 0xff615846, 0xffbd2f2f, 0xffc49971, 0xffd4c4a6, 0xff1b8565, 0xffb89b53 },
          { 0xff1b8565, 0xffbd2f2f, 0xffa66800, 0xffbd263d, 0xff117a55, 0xffd6c8ad, 0xff865528 } },
        { 66, "flat-charcoal", "QuelVORA Flat Charcoal", false,
          { 0xff292929, 0xff343434, 0xff404040, 0xff665e5e, 0xff67a9e6, 0xff405d77, 0xfff7f7f7, 0xffb2abab, 0xffff4d62, 0xff67a9e6, 0xff474747, 0xff55e09e, 0xffffc773 },
          { 0xff55e09e, 0xffff4d62, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff4d4949, 0xff9dd0ff } },
        { 67, "flat-graphite", "QuelVORA Flat Graphite", false,
          { 0xff303133, 0xff3c3d3e, 0xff47484a, 0xff616770, 0xff6cccd9, 0xff416b71, 0xffebf0f7, 0xffa7acb2, 0xffff624d, 0xff6cccd9, 0xff4e4f52, 0xff55e08d, 0xffffd873 },
          { 0xff55e08d, 0xffff624d, 0xffffb961, 0xffff5274, 0xff51e076, 0xff4e5257, 0xffa6f4ff } },
        { 68, "flat-black", "QuelVORA Flat Black", false,
          { 0xff0a0a0a, 0xff161616, 0xff212121, 0xff474242, 0xff61acf2, 0xff3e5f7e, 0xfff7f7f7, 0xffb2abab, 0xffff4d6d, 0xff61acf2, 0xff292929, 0xff55e08d, 0xffffd873 },
          { 0xff55e08d, 0xffff4d6d, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff2e2c2c, 0xff94ccff } },
        { 69, "flat-slate", "QuelVORA Flat Slate", false,
          { 0xff25282e, 0xff2f3339, 0xff393e45, 0xff4c586b, 0xff73bce6, 0xff456577, 0xffe9eef7, 0xff9ba5b2, 0xffff4d57, 0xff73bce6, 0xff3d434c, 0xff55e0bf, 0xffffcf73 },
          { 0xff55e0bf, 0xffff4d57, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff3e4652, 0xffa6dfff } },
        { 70, "light-graphite", "QuelVORA Light Graphite", true,
          { 0xffe6e8eb, 0xfff6f6f7, 0xffcfd3d9, 0xff9198a3, 0xff46494c, 0xffd4d7db, 0xff121821, 0xff465161, 0xffbd2f40, 0xff6d6f73, 0xffc7cbd1, 0xff1b8585, 0xff536fb8 },
          { 0xff1b8585, 0xffbd2f40, 0xffa35300, 0xffbd264c, 0xff117a3b, 0xffc9ced6, 0xff393c41 } },
        { 71, "light-crimson", "QuelVORA Light Crimson", true,
          { 0xfff5e6e8, 0xfffffafa, 0xffe3cdd0, 0xffa3868a, 0xffbf1d35, 0xffdb8d99, 0xff211214, 0xff614649, 0xffbd2f73, 0xffe6677a, 0xffdbc4c7, 0xff1b6585, 0xffb87153 },
          { 0xff1b6585, 0xffbd2f73, 0xffa86000, 0xffbd2645, 0xff117a48, 0xffd6bfc2, 0xffa31026 } },
        { 72, "light-emerald", "QuelVORA Light Emerald", true,
          { 0xffdff0e4, 0xfff6fcf8, 0xffc6decd, 0xff84a38d, 0xff158c45, 0xff8ddbac, 0xff122116, 0xff46614d, 0xffbd2f40, 0xff50b377, 0xffbdd6c4, 0xff1b8585, 0xff67b853 },
          { 0xff1b8585, 0xffbd2f40, 0xffa66800, 0xffbd263d, 0xff117a55, 0xffbdd6c4, 0xff0c7737 } },
        { 73, "light-violet", "QuelVORA Light Violet", true,
          { 0xffebe1f2, 0xfffcf9ff, 0xffd6c8e0, 0xff9584a3, 0xff8244b2, 0xffc2a2db, 0xff1b1221, 0xff554661, 0xffbd2f73, 0xffb281d9, 0xffcdbfd9, 0xff851b67, 0xff537bb8 },
          { 0xff851b67, 0xffbd2f73, 0xffa37100, 0xffbd2636, 0xff117a61, 0xffcbbdd6, 0xff6b3298 } },
        { 74, "light-rose", "QuelVORA Light Rose", true,
          { 0xfff7e4eb, 0xfffff8fa, 0xffe5cad4, 0xffa3818d, 0xffc7507b, 0xffdba4b8, 0xff211218, 0xff614650, 0xffbd2f95, 0xffed91b2, 0xffdec1cb, 0xff1b8585, 0xffb85353 },
          { 0xff1b8585, 0xffbd2f95, 0xffa65a00, 0xffbd2648, 0xff117a42, 0xffd6bbc5, 0xffa93b63 } },
        { 75, "light-azure", "QuelVORA Light Azure", true,
          { 0xffe1edf5, 0xfff8fcff, 0xffc8d8e3, 0xff8195a3, 0xff1d7bbf, 0xff8dbadb, 0xff121b21, 0xff465661, 0xffbd2f40, 0xff67b0e6, 0xffbecfdb, 0xff1b8585, 0xff535db8 },
          { 0xff1b8585, 0xffbd2f40, 0xffa36200, 0xffbd2641, 0xff117a4e, 0xffbbcbd6, 0xff1065a3 } },
        { 76, "light-cocoa", "QuelVORA Light Cocoa", true,
          { 0xffebdcce, 0xfff7f2ed, 0xffd9c6b4, 0xffa38c77, 0xff734e34, 0xffdbbea9, 0xff211912, 0xff615346, 0xffbd2f49, 0xff997962, 0xffd1bdaa, 0xff85671b, 0xffb85f53 },
          { 0xff85671b, 0xffbd2f49, 0xffa86f00, 0xffbd263a, 0xff117a5b, 0xffd6c3b1, 0xff624027 } },
        { 77, "light-orange", "QuelVORA Light Orange", true,
          { 0xfff7e9df, 0xfffffaf6, 0xffe5d2c4, 0xffa38c7c, 0xffe07222, 0xffdbae8d, 0xff211812, 0xff615146, 0xffbd2f40, 0xffffad72, 0xffdec9ba, 0xff1b6585, 0xffb89b53 },
          { 0xff1b6585, 0xffbd2f40, 0xffa35300, 0xffbd264c, 0xff117a3b, 0xffd6c4b6, 0xffbf5b13 } },
        { 78, "light-sunshine", "QuelVORA Light Sunshine", true,
          { 0xfffaf4d2, 0xfffffdf1, 0xffe8e0b5, 0xffa39a6c, 0xffc79514, 0xffdbc488, 0xff211f12, 0xff615d46, 0xffbd492f, 0xffedc662, 0xffe0d8aa, 0xff854d1b, 0xffb8b453 },
          { 0xff854d1b, 0xffbd492f, 0xffa86000, 0xffbd2645, 0xff117a48, 0xffd6cfa8, 0xffa97c08 } },
        { 79, "black-accent-red", "QuelVORA Black Red", false,
          { 0xff161617, 0xff212122, 0xff2c2d2e, 0xff494d54, 0xfff2303c, 0xff7e282d, 0xffebf0f7, 0xffa7acb2, 0xffff8d4d, 0xffff8188, 0xff333436, 0xffe07f55, 0xffff73ae },
          { 0xffe07f55, 0xffff8d4d, 0xffffca61, 0xffff576c, 0xff51e095, 0xff35373b, 0xffff7079 } },
        { 80, "black-accent-green", "QuelVORA Black Green", false,
          { 0xff171718, 0xff222324, 0xff2d2e2f, 0xff4a4f55, 0xff36d95a, 0xff297139, 0xffebf0f7, 0xffa7acb2, 0xffffed4d, 0xff88ffa3, 0xff343537, 0xff55e0b7, 0xff8fff73 },
          { 0xff55e0b7, 0xffffed4d, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff36383c, 0xff79ff97 } },
        { 81, "black-accent-purple", "QuelVORA Black Purple", false,
          { 0xff18191a, 0xff232425, 0xff2e2f30, 0xff4b5057, 0xffb655f2, 0xff64387e, 0xffebf0f7, 0xffa7acb2, 0xffff4db8, 0xffd898ff, 0xff353638, 0xffe055d2, 0xff8f73ff },
          { 0xffe055d2, 0xffff4db8, 0xffffb961, 0xffff5274, 0xff51e076, 0xff373a3d, 0xffd38bff } },
        { 82, "black-accent-pink", "QuelVORA Black Pink", false,
          { 0xff191a1b, 0xff242526, 0xff303032, 0xff4c5158, 0xffff73b6, 0xff854764, 0xffebf0f7, 0xffa7acb2, 0xffff4d4d, 0xffffa8d2, 0xff373839, 0xffe055ca, 0xffff738c },
          { 0xffe055ca, 0xffff4d4d, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff383b3e, 0xffff9dcc } },
        { 83, "black-accent-blue", "QuelVORA Black Blue", false,
          { 0xff1b1b1c, 0xff262628, 0xff313233, 0xff4d5259, 0xff408cff, 0xff305285, 0xffebf0f7, 0xffa7acb2, 0xffff4d82, 0xff88b8ff, 0xff38393b, 0xff55d0e0, 0xff7378ff },
          { 0xff55d0e0, 0xffff4d82, 0xffffce5c, 0xffff5263, 0xff4ce09d, 0xff3a3c40, 0xff79afff } },
        { 84, "black-accent-orange", "QuelVORA Black Orange", false,
          { 0xff151516, 0xff202021, 0xff2b2b2d, 0xff484c53, 0xffff8126, 0xff854d25, 0xffebf0f7, 0xffa7acb2, 0xffff4d6d, 0xffffb179, 0xff323334, 0xffe0b155, 0xffff8473 },
          { 0xffe0b155, 0xffff4d6d, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff343639, 0xffffa767 } },
        { 85, "black-accent-yellow", "QuelVORA Black Yellow", false,
          { 0xff131414, 0xff1e1f20, 0xff292a2b, 0xff474b52, 0xffffdc26, 0xff857525, 0xffebf0f7, 0xffa7acb2, 0xffff8d4d, 0xffffe979, 0xff303133, 0xffe0a955, 0xfffcff73 },
          { 0xffe0a955, 0xffff8d4d, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff333538, 0xffffe767 } },
        { 86, "black-accent-brown", "QuelVORA Black Brown", false,
          { 0xff171615, 0xff222120, 0xff2e2c2b, 0xff544d46, 0xffa66c42, 0xff563d2a, 0xfff7f0e9, 0xffb2aba5, 0xffff624d, 0xffffc8a0, 0xff363331, 0xffe0a955, 0xffff9d73 },
          { 0xffe0a955, 0xffff624d, 0xffffca61, 0xffff576c, 0xff51e095, 0xff3b3733, 0xffffc194 } },
        { 113, "rainbow-noir", "QuelVORA Rainbow Noir", false,
          { 0xff050505, 0xff111111, 0xff1c1c1c, 0xff423d3d, 0xffff4057, 0xff85303a, 0xfff7f7f7, 0xffb2abab, 0xffffd84d, 0xffff8897, 0xff242424, 0xff58e055, 0xff73abff },
          { 0xff58e055, 0xffffd84d, 0xffffbd5c, 0xffff4c6c, 0xff4ce07d, 0xff292727, 0xffff7989 } },
        { 114, "rainbow-cloud", "QuelVORA Rainbow Cloud", true,
          { 0xffe6f0fa, 0xfff8fcff, 0xffccdbe8, 0xff8193a3, 0xff39a8e6, 0xff96c2db, 0xff121a21, 0xff465461, 0xff32bd2f, 0xff83d2ff, 0xffc3d2e0, 0xff851b4d, 0xffb8a753 },
          { 0xff851b4d, 0xff32bd2f, 0xffa66800, 0xffbd263d, 0xff117a55, 0xffbbc9d6, 0xff278bc3 } },
        { 115, "kawaii-pink", "QuelVORA Kawaii Pink", true,
          { 0xfffadce9, 0xfffff4f9, 0xffe8c1d1, 0xffa37789, 0xffeb5e99, 0xffdba4bb, 0xff211218, 0xff614651, 0xffbd2f40, 0xffff9cc5, 0xffe0b6c8, 0xff1b6585, 0xffa353b8 },
          { 0xff1b6585, 0xffbd2f40, 0xffa37100, 0xffbd2636, 0xff117a61, 0xffd6b1c1, 0xffc7467c } },
        { 116, "kawaii-night", "QuelVORA Kawaii Night", false,
          { 0xff130e1f, 0xff1c152a, 0xff241c36, 0xff331f5c, 0xffffa6cb, 0xff855d6e, 0xffede9f7, 0xff988bb2, 0xffffd84d, 0xffffc8df, 0xff261c3d, 0xff55e0e0, 0xffd273ff },
          { 0xff55e0e0, 0xffffd84d, 0xffffb961, 0xffff5274, 0xff51e076, 0xff281c42, 0xffffc1db } },
        { 117, "pastel-party", "QuelVORA Pastel Party", true,
          { 0xfff0e6fa, 0xfffbf8ff, 0xffdacce8, 0xff9281a3, 0xffbc7ed9, 0xffcfb5db, 0xff1a1221, 0xff534661, 0xffbd9e2f, 0xffe9b9ff, 0xffd2c3e0, 0xff1b8565, 0xffb85383 },
          { 0xff1b8565, 0xffbd9e2f, 0xffa36200, 0xffbd2641, 0xff117a4e, 0xffc8bbd6, 0xff9d62b8 } },
        { 126, "quelvora-signature", "QuelVORA Signature", false,
          { 0xff090821, 0xff0e0e2d, 0xff151438, 0xff0e0d5e, 0xffa026ff, 0xff5a2585, 0xffe9e9f7, 0xff8c8bb2, 0xffff4da2, 0xffc479ff, 0xff111040, 0xff55d0e0, 0xffff73f1 },
          { 0xff55d0e0, 0xffff4da2, 0xffffb666, 0xffff577c, 0xff55e06f, 0xff111045, 0xffbc67ff } },
        { 184, "classic-charcoal", "Classic Charcoal", false,
          { 0xff303030, 0xff3c3c3c, 0xff474747, 0xff6e6565, 0xff65a5e0, 0xff3e5b75, 0xfff7f7f7, 0xffb2abab, 0xffff4d4d, 0xff65a5e0, 0xff4f4f4f, 0xff55e06c, 0xffffd873 },
          { 0xff55e06c, 0xffff4d4d, 0xffffca61, 0xffff576c, 0xff51e095, 0xff545050, 0xff9dd0ff } },
        { 185, "classic-graphite", "Classic Graphite", false,
          { 0xff3d3e40, 0xff484a4b, 0xff545557, 0xff6e747d, 0xff77bbd9, 0xff466471, 0xffedf1f7, 0xffa8acb2, 0xffff574d, 0xff77bbd9, 0xff5b5c5e, 0xff55e07c, 0xffffe073 },
          { 0xff55e07c, 0xffff574d, 0xffffd766, 0xffff4c5a, 0xff55e0ab, 0xff5b5e63, 0xffafe7ff } },
        { 186, "classic-slate", "Classic Slate", false,
          { 0xff383d42, 0xff42484e, 0xff4d5359, 0xff607080, 0xff67cfe6, 0xff406d77, 0xffe9f0f7, 0xff9fa9b2, 0xffff4d57, 0xff67cfe6, 0xff515961, 0xff55e08d, 0xffffc773 },
          { 0xff55e08d, 0xffff4d57, 0xffffb961, 0xffff5274, 0xff51e076, 0xff515c66, 0xff9dedff } },
        { 187, "classic-warm", "Classic Warm", false,
          { 0xff3d3935, 0xff49443f, 0xff544f4a, 0xff7a6c5f, 0xffeb9546, 0xff7a5431, 0xfff7f0e9, 0xffb2a9a0, 0xffff4d57, 0xffeb9546, 0xff5c554f, 0xff71e055, 0xffffe073 },
          { 0xff71e055, 0xffff4d57, 0xffffc666, 0xffff4763, 0xff55e08d, 0xff61584f, 0xffffbe82 } },
        { 188, "classic-light", "Classic Light", true,
          { 0xffd0d2d6, 0xffe1e2e3, 0xffb9bec4, 0xff8e97a3, 0xff38648c, 0xffa4c1db, 0xff121821, 0xff465161, 0xffbd2f38, 0xff6d91b3, 0xffb1b6bd, 0xff1b8545, 0xffb88f53 },
          { 0xff1b8545, 0xffbd2f38, 0xffa86f00, 0xffbd263a, 0xff117a5b, 0xffc7cdd6, 0xff2a5277 } },
        { 195, "silver-cool", "Cool Silver", true,
          { 0xffd0d6de, 0xffeef1f4, 0xffc2c9d2, 0xff939ea9, 0xff3d5a98, 0xff8fb1d8, 0xff11171e, 0xff434f5c, 0xffb8402e, 0xff4a86c8, 0xffbcc3cc, 0xff1d8566, 0xff7a5aa6 },
          { 0xff1d8566, 0xffb8402e, 0xff8d5b00, 0xffff1744, 0xff1d8566, 0x00000000, 0xff3d5a98 } },
        { 196, "silver-champagne", "Champagne Silver", true,
          { 0xffe3dccf, 0xfff0ede8, 0xffd1c8b5, 0xffa3977f, 0xff94703b, 0xffdbc5a4, 0xff211c12, 0xff615846, 0xffbd402f, 0xffba9d72, 0xffc9bfac, 0xff1b8552, 0xffb87153 },
          { 0xff1b8552, 0xffbd402f, 0xffa35300, 0xffbd264c, 0xff117a3b, 0x00000000, 0xff7e5d2c } },
        { 197, "silver-blue", "Blue Silver", true,
          { 0xffcad3e0, 0xffe5e8ed, 0xffb1bdcf, 0xff7c8ca3, 0xff2f5c9e, 0xff9bb5db, 0xff121821, 0xff465161, 0xffbd2f38, 0xff6b8fc4, 0xffa7b4c7, 0xff1b8572, 0xff8553b8 },
          { 0xff1b8572, 0xffbd2f38, 0xffa86000, 0xffbd2645, 0xff117a48, 0x00000000, 0xff224a86 } },
        { 198, "silver-graphite", "Graphite Silver", true,
          { 0xffc7c7c7, 0xffd4d4d4, 0xffb5b1b1, 0xffa39696, 0xff494d52, 0xffd2d6db, 0xff211212, 0xff614646, 0xffbd2f38, 0xff707378, 0xffadaaaa, 0xff1b8565, 0xff8553b8 },
          { 0xff1b8565, 0xffbd2f38, 0xffa66800, 0xffbd263d, 0xff117a55, 0x00000000, 0xff3b3f45 } },
        { 211, "classic-studio-matte", "Studio Matte", false,
          { 0xff404040, 0xff363636, 0xff4a4a4a, 0xff575757, 0xff3d8bfd, 0xff2b4f86, 0xffdadada, 0xffbcbcbc, 0xffe5484d, 0xff7fb4ff, 0xff2a2a2a, 0xff5fbf6a, 0xffe0b84a },
          { 0xff4cc35a, 0xffe5484d, 0xffe0b84a, 0xffff1744, 0xff4cc35a, 0xff4b4b4b, 0xffe0b84a } },
        { 212, "classic-pattern-orange", "Pattern Orange", false,
          { 0xff344245, 0xff3d4c50, 0xff46565a, 0xff5c6d72, 0xfff39c33, 0xff8a5c2a, 0xffe3e8ea, 0xffc2ccce, 0xffe8553e, 0xffffb45c, 0xff2b373a, 0xff5fb08f, 0xff9ccf6a },
          { 0xff6cc05a, 0xffe8553e, 0xfff39c33, 0xffff1744, 0xff6cc05a, 0xff48574f, 0xff9ccf6a } },
    };

    constexpr FixedRow fixedRows[] = {
        { 127, "default", "Default",
          { 0xff0f0853, 0xff21008f, 0xff120073, 0xff7400ff, 0xffa10cff, 0xff5b00a0, 0xfff8f5ff, 0xffb9aecb, 0xffee76bf, 0xffc05bff, 0xff340063, 0xff0038cb, 0xffd8b4fe, 0xff110960, 0xff140b6e, 0xff0c0744 } },
        { 128, "collection-cobalt-deep", "Cobalt Deep",
          { 0xff012433, 0xff003046, 0xff004273, 0xff0046ff, 0xff7084ec, 0xff001aa0, 0xfff5f9ff, 0xffaeb8cb, 0xffc576ee, 0xff5b6eff, 0xff001463, 0xff00cbca, 0xffb4c6fe, 0xff055fab, 0xff35cfc8, 0xff015889 } },
        { 129, "collection-ocean-deep", "Ocean Deep",
          { 0xff031f33, 0xff022945, 0xff003b66, 0xff0a7bcc, 0xff4ca0ed, 0xff005c9e, 0xfff5fbff, 0xffa3bbcc, 0xffa477ed, 0xff59b9ff, 0xff00355c, 0xff14cc95, 0xffb8e1ff, 0xff055e9e, 0xff34c79b, 0xff014a80 } },
        { 130, "collection-lagoon-deep", "Lagoon Deep",
          { 0xff033333, 0xff024545, 0xff006666, 0xff0acccc, 0xff4ce3ed, 0xff009e9e, 0xfff5ffff, 0xffa3cccc, 0xff777bed, 0xff59ffff, 0xff005c5c, 0xff14cc48, 0xffb8ffff, 0xff059e9e, 0xff34c75d, 0xff018080 } },
        { 131, "collection-jade-deep", "Jade Deep",
          { 0xff0a3324, 0xff0c4530, 0xff0f6647, 0xff27cc91, 0xff61edc3, 0xff189e6e, 0xfff5fffb, 0xffa8ccbf, 0xff77a6ed, 0xff72ffcc, 0xff0e5c40, 0xff3ccc30, 0xffc2ffe9, 0xff1c9e6f, 0xff54c74a, 0xff148059 } },
        { 132, "collection-emerald-deep", "Emerald Deep",
          { 0xff033312, 0xff024517, 0xff006620, 0xff0acc46, 0xff4ced88, 0xff009e31, 0xfff5fff8, 0xffa3ccb0, 0xff77cded, 0xff59ff8d, 0xff005c1c, 0xff60cc14, 0xffb8ffce, 0xff059e34, 0xff70c734, 0xff018028 } },
        { 133, "collection-lime-deep", "Lime Deep",
          { 0xff1f3305, 0xff294505, 0xff3b6605, 0xff7bcc14, 0xffa0ed53, 0xff5c9e08, 0xfffbfff5, 0xffbbcca5, 0xff77eda6, 0xffbaff62, 0xff355c05, 0xffcc9b1e, 0xffe1ffbb, 0xff5e9e0c, 0xffc7a03b, 0xff4b8008 } },
        { 134, "collection-amber-deep", "Amber Deep",
          { 0xff331e03, 0xff452802, 0xff663a00, 0xffcc790a, 0xffedb14c, 0xff9e5a00, 0xfffffbf5, 0xffccbaa3, 0xffaeed77, 0xffffb859, 0xff5c3400, 0xffcc1430, 0xffffe0b8, 0xff9e5c05, 0xffc7344a, 0xff804901 } },
        { 135, "collection-ember-deep", "Ember Deep",
          { 0xff330d03, 0xff451002, 0xff661500, 0xffcc330a, 0xffed774c, 0xff9e2100, 0xfffff7f5, 0xffccaca3, 0xffd9ed77, 0xffff7c59, 0xff5c1300, 0xffcc1472, 0xffffc7b8, 0xff9e2505, 0xffc7347f, 0xff801c01 } },
        { 136, "collection-crimson-deep", "Crimson Deep",
          { 0xff33030a, 0xff45020c, 0xff66000f, 0xffcc0a27, 0xffed4c5a, 0xff9e0018, 0xfffff5f6, 0xffcca3a9, 0xffedd777, 0xffff5972, 0xff5c000e, 0xffcc14b4, 0xffffb8c2, 0xff9e051c, 0xffc734b4, 0xff800114 } },
        { 137, "collection-rose-deep", "Rose Deep",
          { 0xff330a1a, 0xff450c22, 0xff660f31, 0xffcc2768, 0xffed618f, 0xff9e184c, 0xfffff5f9, 0xffcca8b6, 0xffedba77, 0xffff72a9, 0xff5c0e2c, 0xffbb30cc, 0xffffc2da, 0xff9e1c4f, 0xffb94ac7, 0xff80143e } },
        { 138, "collection-orchid-deep", "Orchid Deep",
          { 0xff320c33, 0xff440f45, 0xff641466, 0xffc931cc, 0xffed67e8, 0xff9c209e, 0xfffff5ff, 0xffcba9cc, 0xffed777e, 0xfffc7aff, 0xff5a125c, 0xff5f39cc, 0xfffec6ff, 0xff9c239e, 0xff7051c7, 0xff7d1b80 } },
        { 139, "collection-iris-deep", "Iris Deep",
          { 0xff180733, 0xff200945, 0xff2d0a66, 0xff601ecc, 0xff9b5aed, 0xff46109e, 0xfff9f5ff, 0xffb5a6cc, 0xffed77c5, 0xffa36aff, 0xff29095c, 0xff275fcc, 0xffd7bfff, 0xff49149e, 0xff426fc7, 0xff390e80 } },
        { 140, "collection-cobalt-vivid", "Cobalt Vivid",
          { 0xff0b1c47, 0xff0b2159, 0xff0a297a, 0xff2f63eb, 0xff2b67ff, 0xff123fb2, 0xfff7f9ff, 0xffb2bddb, 0xff9b4dff, 0xff739aff, 0xff0b266b, 0xffeb7723, 0xff99d4ff, 0xff123fb2, 0xffcc7f47, 0xff072d8f } },
        { 141, "collection-ocean-vivid", "Ocean Vivid",
          { 0xff0b2e47, 0xff0b3859, 0xff0a4b7a, 0xff2f9ceb, 0xff2ba6ff, 0xff126fb2, 0xfff7fcff, 0xffb2cadb, 0xff654dff, 0xff73c4ff, 0xff0b436b, 0xffeb3b23, 0xff99f3ff, 0xff126fb2, 0xffcc5747, 0xff07568f } },
        { 142, "collection-lagoon-vivid", "Lagoon Vivid",
          { 0xff0b4747, 0xff0b5959, 0xff0a7a7a, 0xff2febeb, 0xff2bffff, 0xff12b2b2, 0xfff7ffff, 0xffb2dbdb, 0xff4d7eff, 0xff73ffff, 0xff0b6b6b, 0xffeb235f, 0xff99ffe0, 0xff12b2b2, 0xffcc476f, 0xff078f8f } },
        { 143, "collection-jade-vivid", "Jade Vivid",
          { 0xff144735, 0xff165941, 0xff1b7a58, 0xff4bebb1, 0xff49ffbe, 0xff2ab281, 0xfff7fffc, 0xffb6dbce, 0xff4dbfff, 0xff88ffd4, 0xff196b4e, 0xffeb3eb0, 0xffa8ffc6, 0xff2ab281, 0xffcc5ba6, 0xff1b8f65 } },
        { 144, "collection-emerald-vivid", "Emerald Vivid",
          { 0xff0b471e, 0xff0b5923, 0xff0a7a2d, 0xff2feb69, 0xff2bff6d, 0xff12b244, 0xfff7fffa, 0xffb2dbbf, 0xff4dfaff, 0xff73ff9e, 0xff0b6b29, 0xffeb23e9, 0xff99ff9a, 0xff12b244, 0xffcc47cb, 0xff078f31 } },
        { 145, "collection-lime-vivid", "Lime Vivid",
          { 0xff2e470e, 0xff38590f, 0xff4b7a0f, 0xff9ceb38, 0xffa6ff35, 0xff6fb21a, 0xfffcfff7, 0xffcadbb3, 0xff4dff69, 0xffc4ff7a, 0xff436b10, 0xff472ceb, 0xfff1ff9e, 0xff6fb21a, 0xff604ecc, 0xff568f0e } },
        { 146, "collection-amber-vivid", "Amber Vivid",
          { 0xff472d0b, 0xff59370b, 0xff7a4a0a, 0xffeb9a2f, 0xffffa42b, 0xffb26d12, 0xfffffcf7, 0xffdbc9b2, 0xffcbff4d, 0xffffc373, 0xff6b420b, 0xff23b5eb, 0xffffb599, 0xffb26d12, 0xff47a8cc, 0xff8f5407 } },
        { 147, "collection-ember-vivid", "Ember Vivid",
          { 0xff47170b, 0xff591b0b, 0xff7a210a, 0xffeb562f, 0xffff582b, 0xffb23412, 0xfffff9f7, 0xffdbbab2, 0xfffff34d, 0xffff9073, 0xff6b1f0b, 0xff23ebd9, 0xffff99a2, 0xffb23412, 0xff47ccc0, 0xff8f2407 } },
        { 148, "collection-crimson-vivid", "Crimson Vivid",
          { 0xff470b14, 0xff590b16, 0xff7a0a1b, 0xffeb2f4b, 0xffff2b4b, 0xffb2122a, 0xfffff7f8, 0xffdbb2b8, 0xffffb24d, 0xffff7388, 0xff6b0b19, 0xff23eb91, 0xffff99c7, 0xffb2122a, 0xff47cc90, 0xff8f071b } },
        { 149, "collection-rose-vivid", "Rose Vivid",
          { 0xff471428, 0xff591631, 0xff7a1b40, 0xffeb4b89, 0xffff4990, 0xffb22a5f, 0xfffff7fa, 0xffdbb6c5, 0xffff874d, 0xffff88b6, 0xff6b1939, 0xff3eeb73, 0xffffa8e4, 0xffb22a5f, 0xff5bcc7e, 0xff8f1b48 } },
        { 150, "collection-orchid-vivid", "Orchid Vivid",
          { 0xff461747, 0xff581a59, 0xff79207a, 0xffe854eb, 0xfffc53ff, 0xffb032b2, 0xfffff7ff, 0xffdbb8db, 0xffff4d82, 0xfffd8fff, 0xff6a1e6b, 0xff7beb46, 0xffe5adff, 0xffb032b2, 0xff84cc62, 0xff8d228f } },
        { 151, "collection-iris-vivid", "Iris Vivid",
          { 0xff261147, 0xff2d1359, 0xff3c157a, 0xff8242eb, 0xff883fff, 0xff5922b2, 0xfffaf7ff, 0xffc3b5db, 0xffff4ded, 0xffb181ff, 0xff35146b, 0xffdceb35, 0xffaba3ff, 0xff5922b2, 0xffc2cc55, 0xff43158f } },
        { 152, "collection-ruby-deep", "Ruby Deep",
          { 0xff330310, 0xff450214, 0xff66001c, 0xffcc0a3f, 0xffed4c6e, 0xff9e002b, 0xfffff5f8, 0xffcca3ae, 0xffedc877, 0xffff5986, 0xff5c0019, 0xffcc14ca, 0xffffb8cb, 0xff9e052e, 0xffc734c5, 0xff800123 } },
        { 153, "collection-coral-deep", "Coral Deep",
          { 0xff33100c, 0xff45140f, 0xff661c14, 0xffcc3f31, 0xffed7b67, 0xff9e2b20, 0xfffff6f5, 0xffccaca9, 0xffe7ed77, 0xffff867a, 0xff5c1912, 0xffcc3996, 0xffffcbc6, 0xff9e2e23, 0xffc7519b, 0xff80241b } },
        { 154, "collection-copper-deep", "Copper Deep",
          { 0xff33170a, 0xff451f0c, 0xff662c0f, 0xffcc5e27, 0xffed9761, 0xff9e4418, 0xfffff8f5, 0xffccb4a8, 0xffcbed77, 0xffffa172, 0xff5c280e, 0xffcc306d, 0xffffd6c2, 0xff9e471c, 0xffc74a7b, 0xff803814 } },
        { 155, "collection-cocoa-deep", "Cocoa Deep",
          { 0xff332116, 0xff452c1d, 0xff664129, 0xffcc8558, 0xffedb383, 0xff9e643f, 0xfffff9f5, 0xffccbbaf, 0xffc4ed77, 0xffffc29c, 0xff5c3a25, 0xffcc5e82, 0xffffe5d4, 0xff9e6642, 0xffc76f8c, 0xff805134 } },
        { 156, "collection-gold-deep", "Gold Deep",
          { 0xff332503, 0xff453202, 0xff664900, 0xffcc960a, 0xffedca4c, 0xff9e7200, 0xfffffcf5, 0xffccc1a3, 0xff9ded77, 0xffffd159, 0xff5c4200, 0xffcc1414, 0xffffebb8, 0xff9e7305, 0xffc73434, 0xff805c01 } },
        { 157, "collection-sunshine-deep", "Sunshine Deep",
          { 0xff332d03, 0xff453c02, 0xff665900, 0xffccb30a, 0xffede24c, 0xff9e8a00, 0xfffffef5, 0xffccc7a3, 0xff8bed77, 0xffffe959, 0xff5c5000, 0xffcc3014, 0xfffff6b8, 0xff9e8a05, 0xffc74a34, 0xff806f01 } },
        { 158, "collection-olive-deep", "Olive Deep",
          { 0xff303314, 0xff414519, 0xff616624, 0xffc2cc4e, 0xffdded7c, 0xff969e37, 0xfffefff5, 0xffcaccae, 0xff77ed7b, 0xfff6ff93, 0xff575c20, 0xffcc8055, 0xfffbffd1, 0xff969e3a, 0xffc78a67, 0xff79802d } },
        { 159, "collection-forest-deep", "Forest Deep",
          { 0xff0a330e, 0xff0c4512, 0xff0f6618, 0xff27cc38, 0xff61ed77, 0xff189e25, 0xfff5fff6, 0xffa8ccab, 0xff77e6ed, 0xff72ff80, 0xff0e5c16, 0xff91cc30, 0xffc2ffc8, 0xff1c9e29, 0xff97c74a, 0xff14801f } },
        { 160, "collection-mint-deep", "Mint Deep",
          { 0xff1b332a, 0xff234539, 0xff336654, 0xff6bcca9, 0xff91edd1, 0xff4f9e82, 0xfff5fffb, 0xffb3ccc3, 0xff77a6ed, 0xffacffe1, 0xff2e5c4b, 0xff78cc70, 0xffdbfff2, 0xff519e82, 0xff83c77d, 0xff408069 } },
        { 161, "collection-ice-deep", "Ice Deep",
          { 0xff202e33, 0xff2a3e45, 0xff3d5c66, 0xff7eb9cc, 0xff9ed6ed, 0xff5f8f9e, 0xfff5fdff, 0xffb6c7cc, 0xff8e77ed, 0xffbdefff, 0xff37535c, 0xff83cca9, 0xffe2f8ff, 0xff618f9e, 0xff8cc7ab, 0xff4d7380 } },
        { 162, "collection-slate-deep", "Slate Deep",
          { 0xff282d33, 0xff363c45, 0xff505966, 0xffa1b2cc, 0xffb7caed, 0xff7b899e, 0xfff5f9ff, 0xffbbc2cc, 0xffb977ed, 0xffdbe9ff, 0xff48505c, 0xffa4ccc7, 0xffeff6ff, 0xff7c8a9e, 0xffa7c7c3, 0xff646f80 } },
        { 163, "collection-silver-deep", "Silver Deep",
          { 0xff303133, 0xff404245, 0xff5f6266, 0xffbec4cc, 0xffccd7ed, 0xff93979e, 0xfff5f9ff, 0xffc0c5cc, 0xffb977ed, 0xfff3f8ff, 0xff55585c, 0xffbfccca, 0xfffafcff, 0xff93989e, 0xffbdc7c6, 0xff777a80 } },
        { 164, "collection-ruby-vivid", "Ruby Vivid",
          { 0xff470b1b, 0xff590b20, 0xff7a0a28, 0xffeb2f62, 0xffff2b64, 0xffb2123d, 0xfffff7f9, 0xffdbb2bd, 0xffff9d4d, 0xffff7399, 0xff6b0b25, 0xff23eb79, 0xffff99d3, 0xffb2123d, 0xff47cc80, 0xff8f072c } },
        { 165, "collection-coral-vivid", "Coral Vivid",
          { 0xff471b17, 0xff59201a, 0xff7a2820, 0xffeb6254, 0xffff6353, 0xffb23e32, 0xfffff8f7, 0xffdbbbb8, 0xffffdd4d, 0xffff998f, 0xff6b251e, 0xff46ebc8, 0xffffadbf, 0xffb23e32, 0xff62ccb6, 0xff8f2c22 } },
        { 166, "collection-copper-vivid", "Copper Vivid",
          { 0xff472514, 0xff592d16, 0xff7a3a1b, 0xffeb804b, 0xffff8549, 0xffb2572a, 0xfffffaf7, 0xffdbc2b6, 0xfff6ff4d, 0xffffaf88, 0xff6b3419, 0xff3ee5eb, 0xffffaba8, 0xffb2572a, 0xff5bc9cc, 0xff8f421b } },
        { 167, "collection-cocoa-vivid", "Cocoa Vivid",
          { 0xff473123, 0xff593d2a, 0xff7a5137, 0xffeba67a, 0xffffae7b, 0xffb27852, 0xfffffaf7, 0xffdbc9be, 0xffebff4d, 0xffffccab, 0xff6b4831, 0xff6adfeb, 0xffffc7c2, 0xffb27852, 0xff7cc5cc, 0xff8f5d3d } },
        { 168, "collection-gold-vivid", "Gold Vivid",
          { 0xff47360b, 0xff59430b, 0xff7a5b0a, 0xffebb62f, 0xffffc42b, 0xffb28612, 0xfffffdf7, 0xffdbd0b2, 0xffb0ff4d, 0xffffd873, 0xff6b500b, 0xff2397eb, 0xffffc499, 0xffb28612, 0xff4794cc, 0xff8f6907 } },
        { 169, "collection-sunshine-vivid", "Sunshine Vivid",
          { 0xff47400b, 0xff594f0b, 0xff7a6c0a, 0xffebd22f, 0xffffe32b, 0xffb29e12, 0xfffffef7, 0xffdbd6b2, 0xff96ff4d, 0xffffed73, 0xff6b5f0b, 0xff2379eb, 0xffffd399, 0xffb29e12, 0xff4780cc, 0xff8f7d07 } },
        { 170, "collection-olive-vivid", "Olive Vivid",
          { 0xff444720, 0xff555926, 0xff757a31, 0xffe1eb71, 0xfff4ff71, 0xffaab24a, 0xfffefff7, 0xffd9dbbc, 0xff70ff4d, 0xfff8ffa4, 0xff666b2c, 0xff617feb, 0xfffff0bd, 0xffaab24a, 0xff7689cc, 0xff888f37 } },
        { 171, "collection-forest-vivid", "Forest Vivid",
          { 0xff144719, 0xff16591d, 0xff1b7a24, 0xff4beb5b, 0xff49ff5b, 0xff2ab238, 0xfff7fff8, 0xffb6dbba, 0xff4dffdf, 0xff88ff94, 0xff196b21, 0xffc83eeb, 0xffbaffa8, 0xff2ab238, 0xffb55bcc, 0xff1b8f27 } },
        { 172, "collection-mint-vivid", "Mint Vivid",
          { 0xff29473c, 0xff32594b, 0xff427a66, 0xff8debc9, 0xff8fffd7, 0xff62b296, 0xfff7fffc, 0xffc1dbd2, 0xff4dbfff, 0xffb9ffe6, 0xff3b6b5a, 0xffeb7bc5, 0xffccffdd, 0xff62b296, 0xffcc8ab5, 0xff4b8f76 } },
        { 173, "collection-ice-vivid", "Ice Vivid",
          { 0xff2f4247, 0xff3a5259, 0xff4d707a, 0xffa0d9eb, 0xffa3e9ff, 0xff72a3b2, 0xfff7fdff, 0xffc4d6db, 0xff4d54ff, 0xffc7f2ff, 0xff45626b, 0xffeb8d92, 0xffd6fffd, 0xff72a3b2, 0xffcc979a, 0xff59828f } },
        { 174, "collection-slate-vivid", "Slate Vivid",
          { 0xff3a3f47, 0xff484f59, 0xff626c7a, 0xffc1d2eb, 0xffc6ddff, 0xff8f9db2, 0xfff7faff, 0xffcad1db, 0xff864dff, 0xffe0ecff, 0xff565e6b, 0xffebbfac, 0xffe9f8ff, 0xff8f9db2, 0xffccb8af, 0xff717d8f } },
        { 175, "collection-silver-vivid", "Silver Vivid",
          { 0xff434547, 0xff545659, 0xff73767a, 0xffdde3eb, 0xffe4efff, 0xffa7acb2, 0xfff7faff, 0xffced3db, 0xff864dff, 0xfff5f9ff, 0xff64676b, 0xffebd2c7, 0xfff8fdff, 0xffa7acb2, 0xffccc6c3, 0xff85898f } },
        { 176, "collection-obsidian-night", "Obsidian Night",
          { 0xff101013, 0xff18171c, 0xff242229, 0xff4e4a5c, 0xffbc8deb, 0xff664c80, 0xffebe9f5, 0xffa6a3b2, 0xfff26de5, 0xffdbb8ff, 0xff1c1b21, 0xff82a1d1, 0xfff1cdfa, 0xff1f1d24, 0xff3f314c, 0xff0d0d0f } },
        { 177, "collection-graphite-night", "Graphite Night",
          { 0xff121213, 0xff1a1b1c, 0xff272729, 0xff53565c, 0xffa4c9eb, 0xff596d80, 0xffe9edf5, 0xffa9adb2, 0xff786df2, 0xffc9e5ff, 0xff1f2021, 0xff90d1b6, 0xffd8e0fa, 0xff222224, 0xff38434c, 0xff0e0f0f } },
        { 178, "collection-midnight-navy", "Midnight Navy",
          { 0xff060913, 0xff090e1c, 0xff0f1529, 0xff24305c, 0xff4688eb, 0xff264a80, 0xffe9ebf5, 0xff8c95b2, 0xff886df2, 0xff82b4ff, 0xff0a0f21, 0xff56d1ac, 0xffabb3fa, 0xff0b1024, 0xff1c304c, 0xff05070f } },
        { 179, "collection-petrol-night", "Petrol Night",
          { 0xff051113, 0xff081a1c, 0xff0d2529, 0xff20555c, 0xff42ebeb, 0xff248080, 0xffe9f3f5, 0xff8aaeb2, 0xff6da2f2, 0xff7effff, 0xff081e21, 0xff53d15f, 0xffa9e2fa, 0xff092024, 0xff1b4c4c, 0xff040e0f } },
        { 180, "collection-pine-night", "Pine Night",
          { 0xff09130c, 0xff0d1c11, 0xff15291a, 0xff2f5c3b, 0xff5eeb74, 0xff33803f, 0xffe9f5ec, 0xff93b29c, 0xff6df2d2, 0xff94ffa5, 0xff0f2114, 0xffb5d164, 0xffb6fad5, 0xff102416, 0xff234c2a, 0xff070f09 } },
        { 181, "collection-burgundy-night", "Burgundy Night",
          { 0xff130608, 0xff1c090d, 0xff290f14, 0xff5c242e, 0xffeb5978, 0xff803041, 0xfff5e9eb, 0xffb28c93, 0xfff2a16d, 0xffff90a8, 0xff210a0e, 0xffc561d1, 0xfffabab4, 0xff240b0f, 0xff4c222b, 0xff0f0507 } },
        { 182, "collection-plum-night", "Plum Night",
          { 0xff130912, 0xff1c0d1b, 0xff291527, 0xff5c2f57, 0xffe875eb, 0xff7e4080, 0xfff5e9f4, 0xffb293af, 0xfff26da5, 0xfffda6ff, 0xff210f1f, 0xff7b73d1, 0xfffac2ea, 0xff241022, 0xff4c2a4c, 0xff0f070e } },
        { 183, "collection-espresso-night", "Espresso Night",
          { 0xff130d09, 0xff1c140d, 0xff291d15, 0xff5c422f, 0xffebba81, 0xff806546, 0xfff5eee9, 0xffb2a093, 0xffe0f26d, 0xffffdaaf, 0xff21170f, 0xffd17a9a, 0xfffaf2c7, 0xff241810, 0xff4c3e2e, 0xff0f0a07 } },
    };
    // clang-format on

    constexpr std::uint32_t defaultThemeExtras[7] = { 0xff35cfc1, 0xffffcc75, 0xffffcc75, 0xffff1744,
                                                      0xff71e7d9, 0xff30203f, 0xffd8b4fe };

    // clang-format off
    constexpr NoirRow noirRows[] = {
        { 118, "noir-red", "QuelVORA Noir Red", 0.99f,
          { 0xffff385d, 0xffff9a55, 0xffffc94f, 0xffff1744, 0xff55dfa0, 0xff291119, 0xffff385d } },
        { 119, "noir-green", "QuelVORA Noir Green", 0.34f,
          { 0xff2ee882, 0xffb8f24b, 0xffffd054, 0xffff1744, 0xff2ee882, 0xff102719, 0xff2ee882 } },
        { 120, "noir-purple", "QuelVORA Noir Purple", 0.755f,
          { 0xffb95cff, 0xffff65c4, 0xffffd054, 0xffff1744, 0xff55dbc5, 0xff21132c, 0xffb95cff } },
        { 121, "noir-pink", "QuelVORA Noir Pink", 0.925f,
          { 0xffff4eb0, 0xffff7c79, 0xffffd054, 0xffff1744, 0xff55dbc5, 0xff2b1221, 0xffff4eb0 } },
        { 122, "noir-blue", "QuelVORA Noir Blue", 0.59f,
          { 0xff328dff, 0xff55d8ff, 0xffffd054, 0xffff1744, 0xff55dcaf, 0xff101c2c, 0xff328dff } },
        { 123, "noir-orange", "QuelVORA Noir Orange", 0.06f,
          { 0xffff812d, 0xffffd34f, 0xffffd34f, 0xffff1744, 0xff59d8ac, 0xff2a190e, 0xffff812d } },
        { 124, "noir-gold", "QuelVORA Noir Gold", 0.125f,
          { 0xffffd438, 0xffff8b3d, 0xffffd438, 0xffff1744, 0xff5ad9ae, 0xff29230f, 0xffffd438 } },
        { 125, "noir-cyan", "QuelVORA Noir Cyan", 0.515f,
          { 0xff31e8ff, 0xff53a7ff, 0xffffd054, 0xffff1744, 0xff55e59f, 0xff0d262a, 0xff31e8ff } },
    };

    constexpr RoomRow roomRows[] = {
        { 87, "surface-dark-red", "QuelVORA Red Room Dark", 0.99f, false },
        { 88, "surface-dark-orange", "QuelVORA Orange Room Dark", 0.06f, false },
        { 89, "surface-dark-gold", "QuelVORA Gold Room Dark", 0.125f, false },
        { 90, "surface-dark-lime", "QuelVORA Lime Room Dark", 0.225f, false },
        { 91, "surface-dark-green", "QuelVORA Green Room Dark", 0.34f, false },
        { 92, "surface-dark-teal", "QuelVORA Teal Room Dark", 0.455f, false },
        { 93, "surface-dark-cyan", "QuelVORA Cyan Room Dark", 0.515f, false },
        { 94, "surface-dark-blue", "QuelVORA Blue Room Dark", 0.59f, false },
        { 95, "surface-dark-indigo", "QuelVORA Indigo Room Dark", 0.67f, false },
        { 96, "surface-dark-violet", "QuelVORA Violet Room Dark", 0.755f, false },
        { 97, "surface-dark-magenta", "QuelVORA Magenta Room Dark", 0.865f, false },
        { 98, "surface-dark-pink", "QuelVORA Pink Room Dark", 0.925f, false },
        { 99, "surface-dark-cocoa", "QuelVORA Cocoa Room Dark", 0.075f, false },
        { 100, "surface-light-red", "QuelVORA Red Room Light", 0.99f, true },
        { 101, "surface-light-orange", "QuelVORA Orange Room Light", 0.06f, true },
        { 102, "surface-light-gold", "QuelVORA Gold Room Light", 0.125f, true },
        { 103, "surface-light-lime", "QuelVORA Lime Room Light", 0.225f, true },
        { 104, "surface-light-green", "QuelVORA Green Room Light", 0.34f, true },
        { 105, "surface-light-teal", "QuelVORA Teal Room Light", 0.455f, true },
        { 106, "surface-light-cyan", "QuelVORA Cyan Room Light", 0.515f, true },
        { 107, "surface-light-blue", "QuelVORA Blue Room Light", 0.59f, true },
        { 108, "surface-light-indigo", "QuelVORA Indigo Room Light", 0.67f, true },
        { 109, "surface-light-violet", "QuelVORA Violet Room Light", 0.755f, true },
        { 110, "surface-light-magenta", "QuelVORA Magenta Room Light", 0.865f, true },
        { 111, "surface-light-pink", "QuelVORA Pink Room Light", 0.925f, true },
        { 112, "surface-light-cocoa", "QuelVORA Cocoa Room Light", 0.075f, true },
    };

    constexpr DarkColourRow darkColourRows[] = {
        { 189, "dark-colour-teal", "Deep Teal", 0.49f, 0.465f },
        { 190, "dark-colour-wine", "Wine", 0.96f, 0.985f },
        { 191, "dark-colour-indigo", "Indigo Night", 0.675f, 0.7f },
        { 192, "dark-colour-forest", "Forest Night", 0.36f, 0.3f },
        { 193, "dark-colour-rust", "Rust Night", 0.04f, 0.075f },
        { 194, "dark-colour-ocean", "Ocean Ink", 0.59f, 0.49f },
    };

    constexpr VariationRow variationRows[] = {
        { 199, "default-cobalt", "Default Cobalt", -0.085f },
        { 200, "default-teal", "Default Teal", -0.205f },
        { 201, "default-emerald", "Default Emerald", -0.305f },
        { 202, "default-crimson", "Default Crimson", 0.275f },
        { 203, "default-amber", "Default Amber", 0.395f },
        { 204, "default-rose", "Default Rose", 0.225f },
    };

    constexpr ColourfulRow colourfulRows[] = {
        { 205, "colourful-lagoon-coral", "Lagoon Coral", 0.5f, 0xffff8a70, 0xff4fd6c4, 0xfff2c96e },
        { 206, "colourful-violet-lime", "Violet Lime", 0.76f, 0xffbfe85f, 0xffb08cff, 0xff7fe0d0 },
        { 207, "colourful-harbor-amber", "Harbor Amber", 0.6f, 0xfff4ae45, 0xff6fa8ff, 0xff8fe3c0 },
        { 208, "colourful-orchid-cyan", "Orchid Cyan", 0.87f, 0xff55d9ec, 0xffeb6fc4, 0xfff3d27a },
        { 209, "colourful-dusk-ember", "Dusk Ember", 0.785f, 0xffff9358, 0xffcf8dff, 0xffffd27a },
        { 210, "colourful-mint-blossom", "Mint Blossom", 0.44f, 0xff74e8bd, 0xfff59ac4, 0xfff7e08a },
    };
    // clang-format on

    constexpr std::uint32_t collectionWarningArgb = 0xffffcc75;
    constexpr std::uint32_t collectionErrorArgb = 0xffff1744;
    constexpr std::uint32_t collectionSuccessArgb = 0xff71e7d9;

    bool isClassicStudioRow (int id) { return (id >= 184 && id <= 188) || id == 211 || id == 212; }
    bool isLightSilverRow (int id) { return id >= 195 && id <= 198; }

    QuelvoraThemeDescriptor fromPaletteRow (const PaletteRow& row)
    {
        const auto* c = row.colours;
        QuelvoraThemeDescriptor d;
        d.id = static_cast<QuelvoraThemeId> (row.id);
        d.key = row.key;
        d.displayName = row.displayName;
        d.palette = makePalette (c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12],
                                 row.isLight);
        d.isLight = d.palette.isLight;

        for (size_t i = 0; i < d.extras.size(); ++i)
            d.extras[i] = juce::Colour (row.extras[i]);

        auto& p = d.palette;

        // The classic studio themes paint a plain backdrop in their own background colour.
        if (isClassicStudioRow (row.id))
            p.backdropAccent1 = p.backdropAccent2 = p.backdropAccent3 = p.bg;

        // The silver themes get a barely shaded backdrop around their background.
        if (isLightSilverRow (row.id))
        {
            p.backdropAccent1 = p.bg.brighter (0.04f);
            p.backdropAccent2 = p.bg;
            p.backdropAccent3 = p.bg.darker (0.04f);
            d.extras[5] = p.bg.darker (0.1f);
        }

        return d;
    }

    QuelvoraThemeDescriptor fromFixedRow (const FixedRow& row)
    {
        const auto* c = row.colours;
        QuelvoraThemeDescriptor d;
        d.id = static_cast<QuelvoraThemeId> (row.id);
        d.key = row.key;
        d.displayName = row.displayName;
        d.palette = makePalette (c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], false);
        d.palette.backdropAccent1 = juce::Colour (c[13]);
        d.palette.backdropAccent2 = juce::Colour (c[14]);
        d.palette.backdropAccent3 = juce::Colour (c[15]);
        d.isLight = false;

        const auto& p = d.palette;

        if (row.id == quelvoraThemeDefault)
        {
            for (size_t i = 0; i < d.extras.size(); ++i)
                d.extras[i] = juce::Colour (defaultThemeExtras[i]);
        }
        else
        {
            d.extras = { p.accent2, p.hot, juce::Colour (collectionWarningArgb), juce::Colour (collectionErrorArgb),
                         juce::Colour (collectionSuccessArgb), p.line, p.accent3 };
        }

        return d;
    }

    QuelvoraThemeDescriptor fromNoirRow (const NoirRow& row)
    {
        QuelvoraThemeDescriptor d;
        d.id = static_cast<QuelvoraThemeId> (row.id);
        d.key = row.key;
        d.displayName = row.displayName;
        d.palette = makeNoirAccentPalette (row.hue);
        d.isLight = false;

        for (size_t i = 0; i < d.extras.size(); ++i)
            d.extras[i] = juce::Colour (row.extras[i]);

        return d;
    }
}

ThemeManager::Catalogue ThemeManager::createThemes()
{
    Catalogue themes;

    // Every table fills its own ids; the variations come last because they turn the finished default
    // theme, which is the same result as building strictly in id order.
    for (const auto& row : paletteRows)
        themes[(size_t) row.id] = fromPaletteRow (row);

    for (const auto& row : fixedRows)
        themes[(size_t) row.id] = fromFixedRow (row);

    for (const auto& row : noirRows)
        themes[(size_t) row.id] = fromNoirRow (row);

    for (const auto& row : roomRows)
        themes[(size_t) row.id] = colourSurfaceDescriptor (static_cast<QuelvoraThemeId> (row.id), row.key,
                                                           row.displayName, row.hue, row.isLight);

    for (const auto& row : darkColourRows)
        themes[(size_t) row.id] = darkColourDescriptor (static_cast<QuelvoraThemeId> (row.id), row.key,
                                                        row.displayName, row.surfaceHue, row.accentHue);

    for (const auto& row : colourfulRows)
        themes[(size_t) row.id] = colourfulDescriptor (static_cast<QuelvoraThemeId> (row.id), row.key,
                                                       row.displayName, row.hue, row.c1, row.c2, row.c3);

    const auto& base = themes[(size_t) quelvoraThemeDefault];

    for (const auto& row : variationRows)
        themes[(size_t) row.id] = defaultVariation (base, static_cast<QuelvoraThemeId> (row.id), row.key,
                                                    row.displayName, row.turn);

    return themes;
}

QuelvoraThemeCategory ThemeManager::categoryForIndex (int index)
{
    using C = QuelvoraThemeCategory;

    if (index < 0)                        return C::signature;
    if (index > 210)                      return C::classicStudio;
    if (index >= 205)                     return C::colourfulStudio;
    if (index >= 199)                     return C::defaultVariations;
    if (index >= 195)                     return C::lightSilver;
    if (index >= 189)                     return C::darkColour;
    if (index >= 184)                     return C::classicStudio;
    if (index >= 128)                     return C::colourEditions;
    if (index >= 126)                     return C::signature;
    if (index >= 118)                     return C::noirAccentEditions;
    if (index >= 113)                     return C::rainbowCute;
    if (index >= 100)                     return C::colourRoomsLight;
    if (index >= 87)                      return C::colourRoomsDark;
    if (index >= 79)                      return C::anthraciteAccentEditions;
    if (index >= 70)                      return C::lightColourEditions;
    if (index >= 66)                      return C::flatDark;
    if (index >= 62)                      return C::lightStudio;
    if (index >= 52)                      return C::vipBlackEditions;
    if (index >= 42)                      return C::colorfulEditions;
    if (index >= 37)                      return C::blackMonochrome;
    if (index >= 27)                      return C::cyberpunkVapor;
    if (index >= 17)                      return C::colourEditions;
    if (index >= 8)                       return C::nightStudio;
    return C::signature;
}

juce::String ThemeManager::categoryDisplayName (QuelvoraThemeCategory category)
{
    static constexpr const char* names[] = {
        "Signature", "Night Studio", "Colour Editions", "Cyberpunk / Vapor", "Black / Monochrome",
        "Colorful Editions", "VIP Black Editions", "Light Studio", "Flat Dark", "Light Colour Editions",
        "Anthracite Accent Editions", "Colour Rooms - Dark", "Colour Rooms - Light", "Rainbow / Cute",
        "Noir Accent Editions", "Classic Studio", "Dark Colour", "Light Silver", "Default Variations",
        "Colourful Studio"
    };

    // Compared unsigned, so negative values fall out with the too-large ones.
    const auto value = static_cast<std::uint32_t> (category);

    if (value < std::size (names))
        return juce::String (names[value]);

    return juce::String ("Themes");
}
