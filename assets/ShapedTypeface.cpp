/*
 * Lays out and draws texts that an embedded typeface cannot handle alone: those with right-to-left
 * characters and those with characters the face lacks. A text gets bidirectional levels, a face
 * per character, runs in visual order and HarfBuzz shaping, and ends as one glyph number per
 * character plus offsets. Each shaped cluster with ink is stored and numbered from clusterBase
 * upward; the outline code later turns such a number back into FreeType outlines, so stored
 * clusters must keep their places. One process-wide lock guards the faces, clusters and layouts.
 * Other texts, and those met without a usable HarfBuzz, go to the embedded typeface.
 */
#include "assets/ShapedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb.h>

#include <dlfcn.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>

namespace quelvora::assets
{
    namespace
    {
        //==============================================================================
        /** The HarfBuzz calls the layout makes, bound from the shared library when first needed. The
            program links its system libraries statically, and every scan worker is the same
            executable; linking HarfBuzz (and the libraries it needs) would map them into every worker. */
        struct HarfBuzz
        {
            // The types come from the header through decltype, which is unevaluated, so naming the
            // functions here creates no link-time reference to the library.
            decltype (&hb_blob_create) blobCreate = nullptr;
            decltype (&hb_blob_create_from_file) blobCreateFromFile = nullptr;
            decltype (&hb_blob_destroy) blobDestroy = nullptr;
            decltype (&hb_face_create) faceCreate = nullptr;
            decltype (&hb_face_destroy) faceDestroy = nullptr;
            decltype (&hb_font_create) fontCreate = nullptr;
            decltype (&hb_font_destroy) fontDestroy = nullptr;
            decltype (&hb_buffer_create) bufferCreate = nullptr;
            decltype (&hb_buffer_destroy) bufferDestroy = nullptr;
            decltype (&hb_buffer_add_utf32) bufferAddUtf32 = nullptr;
            decltype (&hb_buffer_set_direction) bufferSetDirection = nullptr;
            decltype (&hb_buffer_guess_segment_properties) bufferGuessSegmentProperties = nullptr;
            decltype (&hb_buffer_get_glyph_infos) bufferGetGlyphInfos = nullptr;
            decltype (&hb_buffer_get_glyph_positions) bufferGetGlyphPositions = nullptr;
            decltype (&hb_shape) shape = nullptr;

            /** The bound library, or null when it cannot be loaded (logged once). */
            static const HarfBuzz* get()
            {
                // The static runs load() once, even with several threads arriving together. A
                // failure is remembered as null and not tried again. load() takes no layoutLock,
                // so get() may be called with or without it held.
                static const auto* const loaded = load();
                return loaded;
            }

        private:
            static const HarfBuzz* load()
            {
                // RTLD_NOW makes unresolved functions fail here instead of in the middle of a
                // layout; RTLD_LOCAL keeps the library's symbols out of the lookup of libraries
                // loaded later.
                auto* library = dlopen ("libharfbuzz.so.0", RTLD_NOW | RTLD_LOCAL);

                if (library == nullptr)
                {
                    juce::Logger::writeToLog ("[FONTS] HarfBuzz could not be loaded; texts in scripts the interface font lacks are not shaped.");
                    return nullptr;
                }

                // Kept until the process ends, as the library is.
                static HarfBuzz bound;
                // Turns false at the first symbol not found and stays false, so a partly filled
                // table is not handed out.
                auto complete = true;

                // Casts each address to the exact type of the member passed in. Nothing checks
                // that the name matches the member, so the two must be changed together.
                const auto bind = [&] (auto& function, const char* name)
                {
                    function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
                    complete = complete && function != nullptr;
                };

                bind (bound.blobCreate, "hb_blob_create");
                bind (bound.blobCreateFromFile, "hb_blob_create_from_file");
                bind (bound.blobDestroy, "hb_blob_destroy");
                bind (bound.faceCreate, "hb_face_create");
                bind (bound.faceDestroy, "hb_face_destroy");
                bind (bound.fontCreate, "hb_font_create");
                bind (bound.fontDestroy, "hb_font_destroy");
                bind (bound.bufferCreate, "hb_buffer_create");
                bind (bound.bufferDestroy, "hb_buffer_destroy");
                bind (bound.bufferAddUtf32, "hb_buffer_add_utf32");
                bind (bound.bufferSetDirection, "hb_buffer_set_direction");
                bind (bound.bufferGuessSegmentProperties, "hb_buffer_guess_segment_properties");
                bind (bound.bufferGetGlyphInfos, "hb_buffer_get_glyph_infos");
                bind (bound.bufferGetGlyphPositions, "hb_buffer_get_glyph_positions");
                bind (bound.shape, "hb_shape");

                if (complete)
                    return &bound;

                juce::Logger::writeToLog ("[FONTS] HarfBuzz lacks a function the layout needs; texts in scripts the interface font lacks are not shaped.");
                return nullptr;
            }
        };

        /** The one lock of every FreeType face, HarfBuzz font and fontconfig query here, and of each
            shaped typeface's clusters and layouts: none of them may be used from two threads at once,
            and texts are laid out on the message thread nearly always. */
        std::mutex& layoutLock()
        {
            // The mutex is not recursive: code that runs with it held, such as InstalledFaces,
            // ownHas and clusterNumber, must not lock it again.
            static std::mutex lock;
            return lock;
        }

        FT_Library freeType()
        {
            // One FreeType library serves the embedded and the installed faces. If it cannot be
            // initialised it stays null for the process, which is why callers test it before
            // opening a face.
            static const FT_Library library = []
            {
                FT_Library made = nullptr;
                return FT_Init_FreeType (&made) == 0 ? made : nullptr;
            }();
            return library;
        }

        //==============================================================================
        /** One font face as FreeType (outlines, coverage) and HarfBuzz (shaping) see it, opened from the
            same bytes so that their glyph indices agree. */
        struct FontFace
        {
            // Null when the face could not be opened; over() uses this to tell whether the wrapper
            // is usable.
            FT_Face ft = nullptr;
            // The three HarfBuzz objects are made together by shaper(), so a non-null hbFont also
            // stands for the blob and the face.
            hb_blob_t* blob = nullptr;
            hb_face_t* hbFace = nullptr;
            hb_font_t* hbFont = nullptr;
            // The file is set for installed faces and stays empty for the embedded one.
            juce::String family, file;
            // The weight the face was requested for, not one read from the font file.
            int weight = FC_WEIGHT_REGULAR;

            // FreeType answers index 0 for a character without a glyph, so any other index means
            // the face has it.
            bool has (juce::juce_wchar c) const { return ft != nullptr && FT_Get_Char_Index (ft, (FT_ULong) c) != 0; }

            // At least 1, because the layout and outline code divide by it.
            float unitsPerEm() const { return (float) std::max<FT_UShort> (1, ft->units_per_EM); }

            /** The HarfBuzz font, made on first use; null without HarfBuzz. */
            hb_font_t* shaper (const juce::MemoryBlock* bytes, int faceIndex)
            {
                if (hbFont != nullptr)
                    return hbFont;

                const auto* hb = HarfBuzz::get();

                if (hb == nullptr)
                    return nullptr;

                // The embedded face is read in place from its bytes, which therefore have to
                // outlive the blob. An installed face passes null and is opened again by its path,
                // the same file FreeType uses.
                blob = bytes != nullptr ? hb->blobCreate (static_cast<const char*> (bytes->getData()), (unsigned int) bytes->getSize(),
                                                          HB_MEMORY_MODE_READONLY, nullptr, nullptr)
                                        : hb->blobCreateFromFile (file.toRawUTF8());
                hbFace = hb->faceCreate (blob, (unsigned int) faceIndex);
                // A new HarfBuzz font has the face's units per em as its scale, so positions come
                // back in font units. layoutFor relies on this when it divides by unitsPerEm().
                hbFont = hb->fontCreate (hbFace);
                return hbFont;
            }
        };

        /** Faces of the installed fonts, found through fontconfig for the characters the embedded faces
            lack. Loaded faces stay until the process ends: clusters refer to them. */
        class InstalledFaces
        {
        public:
            static InstalledFaces& instance()
            {
                static InstalledFaces faces;
                return faces;
            }

            /** An installed face that has the character, in the weight asked for where there is a
                choice; null when none has it. Under layoutLock. */
            FontFace* faceFor (juce::juce_wchar c, int weight)
            {
                // The weight is part of the key, since the same character may come from different
                // faces for regular and bold text.
                const auto key = std::make_pair (weight, c);

                if (const auto known = chosen.find (key); known != chosen.end())
                    return known->second;

                FontFace* found = nullptr;

                // Faces already open are tried first, in the order they were loaded. This saves a
                // fontconfig query and tends to keep the characters of one script in one face.
                for (auto& face : faces)
                    if (found == nullptr && face->weight == weight && face->has (c))
                        found = face.get();

                if (found == nullptr)
                    found = query (c, weight);

                // Null is stored as well, so a character no installed font has costs one query per
                // weight.
                chosen.emplace (key, found);
                return found;
            }

            /** The face index that each loaded face was opened at, for its HarfBuzz font. */
            int indexOf (const FontFace& face) const
            {
                const auto it = indices.find (&face);
                return it != indices.end() ? it->second : 0;
            }

        private:
            InstalledFaces() = default;

            // Asks fontconfig for outline sans-serif fonts near the weight, sorted by closeness,
            // and takes the first that really has the character. The character set in the pattern
            // only influences the order, so each candidate is checked again.
            FontFace* query (juce::juce_wchar c, int weight)
            {
                auto* pattern = FcPatternCreate();
                FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
                FcPatternAddInteger (pattern, FC_WEIGHT, weight);
                FcPatternAddBool (pattern, FC_OUTLINE, FcTrue);

                auto* wanted = FcCharSetCreate();
                FcCharSetAddChar (wanted, (FcChar32) c);
                FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
                // The pattern holds its own reference to the set, so this one can be released at
                // once.
                FcCharSetDestroy (wanted);

                // Both substitutions must come before the sort: the first applies the user's and
                // system's rules, the second fills in the properties still unset.
                FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
                FcDefaultSubstitute (pattern);

                FcResult result = FcResultNoMatch;
                // FcTrue trims fonts that add no characters beyond those of earlier ones. That
                // cannot lose the wanted character, because a dropped font offers nothing the kept
                // ones lack.
                auto* sorted = FcFontSort (nullptr, pattern, FcTrue, nullptr, &result);
                FontFace* found = nullptr;

                for (int i = 0; sorted != nullptr && found == nullptr && i < sorted->nfont; ++i)
                {
                    auto* font = sorted->fonts[i];
                    FcCharSet* coverage = nullptr;
                    FcChar8* file = nullptr;
                    FcBool outline = FcFalse;
                    int index = 0;

                    // The coverage and file pointers belong to the pattern in the sorted set. They
                    // are used, and the path copied into a String, before the set is destroyed
                    // below.
                    if (FcPatternGetCharSet (font, FC_CHARSET, 0, &coverage) != FcResultMatch || ! FcCharSetHasChar (coverage, (FcChar32) c)
                        || FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch)
                        continue;

                    // Only an explicit false rules a font out; a font without the property is
                    // accepted.
                    if (FcPatternGetBool (font, FC_OUTLINE, 0, &outline) == FcResultMatch && ! outline)
                        continue;

                    // Stays 0 when the property is absent; a font collection file holds several
                    // faces and needs the right index.
                    FcPatternGetInteger (font, FC_INDEX, 0, &index);
                    found = open (juce::String::fromUTF8 (reinterpret_cast<const char*> (file)), index, weight);

                    // FreeType has the last word, because its character map can differ from the
                    // coverage fontconfig reports. A face rejected here stays open and can still
                    // serve other characters.
                    if (found != nullptr && ! found->has (c))
                        found = nullptr;
                }

                if (sorted != nullptr)
                    FcFontSetDestroy (sorted);

                FcPatternDestroy (pattern);
                return found;
            }

            // Returns the face already open for this file, index and weight, or opens it. One file
            // requested at medium and at bold gives two entries, because faceFor filters loaded
            // faces by weight. Null on failure, after which query tries the next font.
            FontFace* open (const juce::String& file, int index, int weight)
            {
                for (auto& face : faces)
                    if (face->file == file && indexOf (*face) == index && face->weight == weight)
                        return face.get();

                FT_Face ft = nullptr;

                if (freeType() == nullptr || FT_New_Face (freeType(), file.toRawUTF8(), index, &ft) != 0)
                {
                    juce::Logger::writeToLog ("[FONTS] Could not open the font " + file);
                    return nullptr;
                }

                // Each face is allocated separately so that its address stays the same while the
                // vector grows; clusters, indices and chosen keep raw pointers to it.
                auto face = std::make_unique<FontFace>();
                face->ft = ft;
                face->file = file;
                // FreeType leaves the family name null when the font has none.
                face->family = juce::String::fromUTF8 (ft->family_name != nullptr ? ft->family_name : "");
                face->weight = weight;
                indices[face.get()] = index;
                faces.push_back (std::move (face));
                return faces.back().get();
            }

            std::vector<std::unique_ptr<FontFace>> faces;
            std::map<const FontFace*, int> indices;
            std::map<std::pair<int, juce::juce_wchar>, FontFace*> chosen;
        };

        int fontconfigWeightOf (const juce::String& style)
        {
            const auto lower = style.toLowerCase().removeCharacters (" -");

            // Must be tested before "bold", which these names contain. "Semi-Bold Italic" becomes
            // "semibolditalic" and gives demibold, while "ExtraBold" becomes "extrabold" and gives
            // bold. A style that matches nothing, such as "Light", counts as regular.
            if (lower.contains ("semibold") || lower.contains ("demibold"))
                return FC_WEIGHT_DEMIBOLD;
            if (lower.contains ("bold"))
                return FC_WEIGHT_BOLD;
            if (lower.contains ("medium"))
                return FC_WEIGHT_MEDIUM;
            return FC_WEIGHT_REGULAR;
        }

        bool readsRightToLeftType (FriBidiCharType type)
        {
            // The right-to-left embedding, override and isolate controls count too, since they can
            // reorder text whose letters all read left to right.
            return FRIBIDI_IS_RTL (type) || type == FRIBIDI_TYPE_RLE || type == FRIBIDI_TYPE_RLO || type == FRIBIDI_TYPE_RLI;
        }

        /** Characters that put no ink anywhere: the framework skips them as whitespace, or they control. */
        bool isInkless (juce::juce_wchar c)
        {
            return c < 0x20 || juce::CharacterFunctions::isWhitespace (c);
        }

        /** FreeType outline steps into a path, scaled and flipped into the framework's y-down units. */
        struct OutlineSink
        {
            // Contours are appended to this path; nothing already in it is cleared.
            juce::Path& path;
            float scale;
            juce::Point<float> offset;

            juce::Point<float> at (const FT_Vector* v) const
            {
                // Font units point up and the framework's y points down, hence the minus. With
                // scale 0.0005 and offset (0.1, 0), the point (400, 700) lands at (0.3, -0.35).
                return { offset.x + scale * (float) v->x, offset.y - scale * (float) v->y };
            }

            static int moveTo (const FT_Vector* to, void* user)
            {
                // FreeType reports the start of a contour but not its end, so the previous one is
                // closed here. The last contour has no successor and is closed by
                // getOutlineForGlyph. Returning 0 lets the decomposition go on; another value
                // would stop it.
                auto& sink = *static_cast<OutlineSink*> (user);
                sink.path.closeSubPath();
                sink.path.startNewSubPath (sink.at (to));
                return 0;
            }

            static int lineTo (const FT_Vector* to, void* user)
            {
                auto& sink = *static_cast<OutlineSink*> (user);
                sink.path.lineTo (sink.at (to));
                return 0;
            }

            static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
            {
                // A conic step is a quadratic curve with one control point, as TrueType outlines
                // use; cubicTo serves fonts with cubic outlines.
                auto& sink = *static_cast<OutlineSink*> (user);
                sink.path.quadraticTo (sink.at (control), sink.at (to));
                return 0;
            }

            static int cubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
            {
                auto& sink = *static_cast<OutlineSink*> (user);
                sink.path.cubicTo (sink.at (c1), sink.at (c2), sink.at (to));
                return 0;
            }
        };
    }

    //==============================================================================
    struct ShapedTypeface::Cluster
    {
        // Points either to the owning typeface's embedded face or to an installed face that lives
        // until the process ends, so the cluster does not own it.
        const FontFace* face = nullptr;
        std::vector<unsigned int> glyphs;
        // Parallel to glyphs: where each glyph's origin lies from the cluster's origin, in units
        // of the font height with y down.
        std::vector<juce::Point<float>> offsets;
    };

    struct ShapedTypeface::Layout
    {
        // One entry per character of the text. xOffsets has one more, whose last value is the
        // width of the whole text.
        juce::Array<int> glyphs;
        juce::Array<float> xOffsets;
    };

    struct ShapedTypeface::Faces
    {
        // FreeType and HarfBuzz read these bytes in place, so the block must not be changed or
        // moved while the face is open.
        juce::MemoryBlock bytes;
        FontFace own;

        /** The embedded face's em in units of the font height (the framework's unit). */
        float emInHeights = 1.0f;
        // The weight asked of fontconfig for characters the embedded face lacks, so that
        // substitutes match it.
        int weight = FC_WEIGHT_REGULAR;

        /** Whether the embedded face has a character of the Basic Multilingual Plane: 0 not asked yet,
            1 yes, 2 no. */
        std::vector<std::uint8_t> ownCoverage = std::vector<std::uint8_t> (0x10000, 0);

        // Only appended to: a cluster's index plus clusterBase is its glyph number, which callers
        // may still hold. Removing or reordering entries would make old numbers draw something
        // else.
        std::vector<Cluster> clusters;
        std::map<std::string, int> clusterNumbers;

        /** Layouts of the texts asked for lately; emptied wholesale when full. */
        std::map<juce::String, std::shared_ptr<const Layout>> layouts;
        static constexpr std::size_t layoutCacheLimit = 4096;

        // Runs under layoutLock, held by the typeface's destructor. The faces are released in this
        // body, before the members and thus the bytes they read from are destroyed.
        ~Faces()
        {
            if (own.hbFont != nullptr)
            {
                // Cannot be null here, since hbFont is set only after the library was bound.
                const auto* hb = HarfBuzz::get();
                hb->fontDestroy (own.hbFont);
                hb->faceDestroy (own.hbFace);
                hb->blobDestroy (own.blob);
            }

            if (own.ft != nullptr)
                FT_Done_Face (own.ft);
        }

        bool ownHas (juce::juce_wchar c)
        {
            // The table covers 0 to 0xFFFF; characters above it are looked up in FreeType each
            // time. This method writes to the table, so callers hold layoutLock.
            if (c >= 0x10000)
                return own.has (c);

            auto& known = ownCoverage[(size_t) c];

            if (known == 0)
                known = own.has (c) ? 1 : 2;

            return known == 1;
        }

        // Gives equal clusters the same number, so repeated text does not add clusters. Equal
        // means the same face, the same glyphs and bitwise equal offsets.
        int clusterNumber (Cluster cluster)
        {
            // The key is the raw bytes of the face pointer followed by each glyph and its offset.
            // With 8-byte pointers, a two-glyph cluster makes 8 + 2 * (4 + 8) = 32 bytes. Zero
            // bytes do no harm, as the lengths are given explicitly.
            std::string key (reinterpret_cast<const char*> (&cluster.face), sizeof (cluster.face));

            for (size_t i = 0; i < cluster.glyphs.size(); ++i)
            {
                key.append (reinterpret_cast<const char*> (&cluster.glyphs[i]), sizeof (unsigned int));
                key.append (reinterpret_cast<const char*> (&cluster.offsets[i]), sizeof (juce::Point<float>));
            }

            if (const auto known = clusterNumbers.find (key); known != clusterNumbers.end())
                return known->second;

            // Taken before the push, so it matches the new element's index: with three clusters
            // stored, the next is clusterBase + 3 and sits at clusters[3].
            const auto number = clusterBase + (int) clusters.size();
            clusters.push_back (std::move (cluster));
            clusterNumbers.emplace (std::move (key), number);
            return number;
        }
    };

    //==============================================================================
    juce::Typeface::Ptr ShapedTypeface::over (juce::Typeface::Ptr embedded, const void* fontFile, size_t size)
    {
        // Without font bytes there is nothing to shape with, so the embedded typeface is returned
        // as it is, null included.
        if (embedded == nullptr || fontFile == nullptr || size == 0)
            return embedded;

        // The wrapper is built first and then checked. If FreeType could not open the bytes, the
        // pointer drops it on return and the caller gets the plain embedded typeface.
        juce::Typeface::Ptr shaped (new ShapedTypeface (embedded, juce::MemoryBlock (fontFile, size)));
        return static_cast<ShapedTypeface*> (shaped.get())->faces->own.ft != nullptr ? shaped : embedded;
    }

    // The base class is initialised first, so the name and style are read before the pointer is
    // moved into the member.
    ShapedTypeface::ShapedTypeface (juce::Typeface::Ptr embeddedToUse, juce::MemoryBlock fontFile)
        : juce::Typeface (embeddedToUse->getName(), embeddedToUse->getStyle()),
          embedded (std::move (embeddedToUse)),
          faces (std::make_unique<Faces>())
    {
        // The bytes must reach their final place before FreeType opens them below, because it
        // keeps reading from that memory.
        faces->bytes = std::move (fontFile);
        faces->weight = fontconfigWeightOf (getStyle());

        const std::lock_guard<std::mutex> guard (layoutLock());
        FT_Face ft = nullptr;

        if (freeType() != nullptr
            && FT_New_Memory_Face (freeType(), static_cast<const FT_Byte*> (faces->bytes.getData()), (FT_Long) faces->bytes.getSize(), 0, &ft) == 0)
        {
            faces->own.ft = ft;
            faces->own.family = getName();
            faces->own.weight = faces->weight;

            // The framework normalises the embedded face by its ascender minus its descender.
            const auto height = (float) std::max (1, (int) ft->ascender - (int) ft->descender);
            // With 1000 units per em, ascender 950 and descender -250, the height is 1200 and the
            // em is 1000 / 1200 = 0.833 of the font height.
            faces->emInHeights = faces->own.unitsPerEm() / height;
        }
    }

    ShapedTypeface::~ShapedTypeface()
    {
        const std::lock_guard<std::mutex> guard (layoutLock());
        // Reset explicitly while the guard is alive. Left to the member's own destruction, the
        // faces would be closed after the lock was released.
        faces.reset();
    }

    //==============================================================================
    float ShapedTypeface::getAscent() const                { return embedded->getAscent(); }
    // The vertical metrics are those of the embedded face even when a text uses installed faces,
    // so line heights do not vary with the text.
    float ShapedTypeface::getDescent() const               { return embedded->getDescent(); }
    float ShapedTypeface::getHeightToPointsFactor() const  { return embedded->getHeightToPointsFactor(); }
    bool ShapedTypeface::isHinted() const                  { return embedded->isHinted(); }

    bool ShapedTypeface::embeddedAloneCanLayOut (const juce::String& text)
    {
        // Released on return, before the callers go on to layoutFor, which takes the same lock.
        const std::lock_guard<std::mutex> guard (layoutLock());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            // Right-to-left text is refused even if the face has all its characters, since it
            // needs reordering. Plain "Play" passes, "Play" followed by a Hebrew letter does not,
            // and an empty text passes.
            if (readsRightToLeftType (fribidi_get_bidi_type ((FriBidiChar) c)))
                return false;

            if (! isInkless (c) && ! faces->ownHas (c))
                return false;
        }

        return true;
    }

    float ShapedTypeface::getStringWidth (const juce::String& text)
    {
        if (embeddedAloneCanLayOut (text))
            return embedded->getStringWidth (text);

        // Uses the same cached layout as getGlyphPositions, so the measured width and the drawn
        // positions agree. Null means HarfBuzz is unavailable, and the embedded typeface measures
        // the text instead.
        if (auto layout = layoutFor (text))
            return layout->xOffsets.getLast();

        return embedded->getStringWidth (text);
    }

    void ShapedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
    {
        if (! embeddedAloneCanLayOut (text))
        {
            if (auto layout = layoutFor (text))
            {
                // Appends to the caller's arrays and does not clear them.
                glyphs.addArray (layout->glyphs);
                xOffsets.addArray (layout->xOffsets);
                return;
            }
        }

        embedded->getGlyphPositions (text, glyphs, xOffsets);
    }

    std::shared_ptr<const ShapedTypeface::Layout> ShapedTypeface::layoutFor (const juce::String& text)
    {
        const auto* hb = HarfBuzz::get();

        if (hb == nullptr)
            return nullptr;

        // Held to the end of the layout, which touches FreeType faces, HarfBuzz fonts, the
        // installed faces and this typeface's caches.
        const std::lock_guard<std::mutex> guard (layoutLock());
        auto& f = *faces;

        // The caller shares ownership, so its layout survives a later clearing of the cache.
        if (const auto cached = f.layouts.find (text); cached != f.layouts.end())
            return cached->second;

        // Whole code points, not UTF-8 bytes. Levels, faces, runs and HarfBuzz's cluster values
        // below are all indices into this array.
        std::vector<FriBidiChar> characters;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            characters.push_back ((FriBidiChar) p.getAndAdvance());

        const auto n = (int) characters.size();
        auto layout = std::make_shared<Layout>();
        // Keeps the rule that there is one offset more than there are glyphs, also for an empty
        // text, whose width is then 0.
        layout->xOffsets.add (0.0f);

        if (n == 0)
            return layout;

        // Each character's level by the bidirectional algorithm; the paragraph takes the direction of
        // its first strong character.
        std::vector<FriBidiCharType> types ((size_t) n);
        std::vector<FriBidiBracketType> brackets ((size_t) n);
        std::vector<FriBidiLevel> levels ((size_t) n);
        fribidi_get_bidi_types (characters.data(), n, types.data());
        fribidi_get_bracket_types (characters.data(), n, types.data(), brackets.data());
        FriBidiParType direction = FRIBIDI_PAR_ON;

        // FriBidi returns 0 on failure; the text is then treated as left to right throughout.
        if (fribidi_get_par_embedding_levels_ex (types.data(), brackets.data(), n, &direction, levels.data()) == 0)
            std::fill (levels.begin(), levels.end(), (FriBidiLevel) 0);

        // Each character's face: marks, blanks and punctuation stay with the face before them when it
        // has them, so a word and its marks are shaped together.
        std::vector<FontFace*> faceOf ((size_t) n, &f.own);
        auto& installed = InstalledFaces::instance();

        for (int i = 0; i < n; ++i)
        {
            const auto c = (juce::juce_wchar) characters[(size_t) i];
            // A space after an Arabic word thus stays in the Arabic face and does not split the
            // run, even though the embedded face has a space too. Letters and digits do not attach
            // and are decided on their own.
            const auto attaches = types[(size_t) i] == FRIBIDI_TYPE_NSM || ! juce::CharacterFunctions::isLetterOrDigit (c);

            // The previous character's face is already final because the loop goes forward, so
            // several marks in a row follow their base letter. Blanks need no glyph of their own,
            // so coverage is not asked for them.
            if (i > 0 && attaches && (isInkless (c) || faceOf[(size_t) i - 1]->has (c)))
                faceOf[(size_t) i] = faceOf[(size_t) i - 1];
            else if (isInkless (c) || f.ownHas (c))
                faceOf[(size_t) i] = &f.own;
            else if (auto* other = installed.faceFor (c, f.weight))
                faceOf[(size_t) i] = other;
        }

        // Runs of one face and one level, in logical order; then in visual order (rule L2: from the
        // highest level down to the lowest odd one, every stretch of runs at that level or above is
        // reversed).
        struct Run { int start, length; FriBidiLevel level; FontFace* face; };
        // Each run is shaped by one HarfBuzz call, which takes a single font and a single
        // direction.
        std::vector<Run> runs;

        for (int i = 0; i < n; ++i)
        {
            if (! runs.empty() && runs.back().level == levels[(size_t) i] && runs.back().face == faceOf[(size_t) i])
                ++runs.back().length;
            else
                runs.push_back ({ i, 1, levels[(size_t) i], faceOf[(size_t) i] });
        }

        FriBidiLevel highest = 0, lowestOdd = 255;
        for (const auto& run : runs)
        {
            highest = std::max (highest, run.level);
            if ((run.level & 1) != 0)
                lowestOdd = std::min (lowestOdd, run.level);
        }

        // Four runs A, B, C, D with levels 0, 1, 2, 1: the pass for level 2 reverses C alone and
        // changes nothing, the pass for level 1 reverses B, C, D, giving A, D, C, B. Only whole
        // runs move here; HarfBuzz orders the glyphs inside a run.
        for (int level = highest; level >= lowestOdd && level > 0; --level)
        {
            for (size_t i = 0; i < runs.size();)
            {
                if (runs[i].level < level)
                {
                    ++i;
                    continue;
                }

                auto end = i;
                while (end < runs.size() && runs[end].level >= level)
                    ++end;

                std::reverse (runs.begin() + (std::ptrdiff_t) i, runs.begin() + (std::ptrdiff_t) end);
                i = end;
            }
        }

        // Shape each run; every cluster that puts ink somewhere becomes one glyph at its place.
        struct Placed { int glyph; float x, width; };
        // Collected in visual order, left to right, with positions in units of the font height.
        std::vector<Placed> ink;
        auto penX = 0.0f;

        for (const auto& run : runs)
        {
            // The embedded face is shaped from the stored bytes at index 0; an installed face
            // opens its own file at the index it was loaded with, so glyph indices match
            // FreeType's.
            auto* shaper = run.face->shaper (run.face == &f.own ? &f.bytes : nullptr,
                                             run.face == &f.own ? 0 : installed.indexOf (*run.face));

            // Checked before the buffer is created, so leaving here has nothing to release.
            if (shaper == nullptr)
                return nullptr;

            auto* buffer = hb->bufferCreate();
            // The whole text is passed with the run's range, so HarfBuzz sees the neighbouring
            // characters as context for joining. It also makes cluster values indices into the
            // whole text, not into the run.
            hb->bufferAddUtf32 (buffer, characters.data(), n, (unsigned int) run.start, run.length);
            // Set before the guess, which fills in only unset properties: the script and language
            // are guessed, while the direction stays the one from the level.
            hb->bufferSetDirection (buffer, (run.level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb->bufferGuessSegmentProperties (buffer);
            hb->shape (shaper, buffer, nullptr, 0);

            unsigned int count = 0;
            // Both arrays belong to the buffer, which must therefore live until the glyphs are
            // read. Right-to-left runs come out in visual order too, so the pen moves the same way
            // for both directions.
            const auto* infos = hb->bufferGetGlyphInfos (buffer, &count);
            const auto* positions = hb->bufferGetGlyphPositions (buffer, &count);

            std::vector<unsigned int> starts;
            for (unsigned int g = 0; g < count; ++g)
                starts.push_back (infos[g].cluster);
            // In a right-to-left run cluster values descend, so the next glyph does not tell where
            // a cluster ends. For a run at 4 of length 5 with clusters 8, 6, 6, 4 the starts are
            // 4, 6, 8: cluster 6 ends at 8, and cluster 8 at 4 + 5 = 9.
            std::sort (starts.begin(), starts.end());
            starts.erase (std::unique (starts.begin(), starts.end()), starts.end());

            // Installed faces use the embedded face's em size too, so both appear at the same em.
            // With emInHeights 0.8 and 1000 units per em, an advance of 500 becomes 0.4.
            const auto scale = f.emInHeights / run.face->unitsPerEm();

            for (unsigned int g = 0; g < count;)
            {
                const auto clusterStart = infos[g].cluster;
                const auto next = std::upper_bound (starts.begin(), starts.end(), clusterStart);
                const auto clusterEnd = next != starts.end() ? *next : (unsigned int) (run.start + run.length);

                Cluster cluster;
                cluster.face = run.face;
                auto advance = 0.0f;

                for (; g < count && infos[g].cluster == clusterStart; ++g)
                {
                    // After shaping, codepoint holds a glyph index of the run's face, no longer a
                    // character.
                    cluster.glyphs.push_back (infos[g].codepoint);
                    // The advance so far in the cluster is added, so every glyph is placed from
                    // the cluster's origin and the cluster can be drawn as one glyph.
                    cluster.offsets.push_back ({ advance + scale * (float) positions[g].x_offset, -scale * (float) positions[g].y_offset });
                    advance += scale * (float) positions[g].x_advance;
                }

                // Decided by the characters, not the outlines: one that is not blank or a control
                // is enough to make the cluster count as ink.
                auto inkless = true;
                for (auto c = clusterStart; c < clusterEnd && c < (unsigned int) n; ++c)
                    inkless = inkless && isInkless ((juce::juce_wchar) characters[c]);

                if (! inkless)
                    ink.push_back ({ f.clusterNumber (std::move (cluster)), penX, advance });

                // Clusters without ink move the pen as well, which is how spaces keep their width.
                penX += advance;
            }

            hb->bufferDestroy (buffer);
        }

        // One glyph per character, as the framework pairs them: the glyphs with ink go, in visual
        // order, to the characters that are not blanks (the framework draws nothing for a blank's
        // glyph), and every other character gets the empty glyph where the next glyph with ink starts.
        size_t nextInk = 0;

        // A letter, a space and a letter with ink at 0 (width 0.5) and 0.7 (width 0.6): the space
        // moves to 0.7, where the next ink starts, and the offsets become 0, 0.7, 0.7, 1.3.
        for (int i = 0; i < n; ++i)
        {
            const auto blank = juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) characters[(size_t) i]);
            // Each cluster with ink covers at least one character that is not blank, so there are
            // enough takers and no ink is left over. When a ligature joins three letters, there is
            // less ink than letters and the last characters left get the empty glyph.
            const auto takesInk = ! blank && nextInk < ink.size();
            const auto x = nextInk < ink.size() ? ink[nextInk].x : penX;

            // Offsets never go back, whatever order the ink came in.
            layout->xOffsets.set (i, std::max (layout->xOffsets[i], x));

            if (takesInk)
            {
                layout->glyphs.add (ink[nextInk].glyph);
                layout->xOffsets.add (std::max (layout->xOffsets[i], ink[nextInk].x + ink[nextInk].width));
                ++nextInk;
            }
            else
            {
                layout->glyphs.add (emptyGlyph);
                layout->xOffsets.add (layout->xOffsets[i]);
            }
        }

        // Makes the width cover the full travel of the pen, including blanks at the visual end.
        layout->xOffsets.set (n, std::max (layout->xOffsets[n], penX));

        // Only the layouts go; clusters and their numbers stay, so glyph numbers already handed
        // out can still be drawn.
        if (f.layouts.size() >= Faces::layoutCacheLimit)
            f.layouts.clear();

        f.layouts.emplace (text, layout);
        return layout;
    }

    //==============================================================================
    bool ShapedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
    {
        if (glyphNumber == emptyGlyph)
            return false;

        // Texts laid out by the embedded typeface bring its own glyph numbers here. They are
        // passed on before the lock is taken.
        if (glyphNumber < clusterBase)
            return embedded->getOutlineForGlyph (glyphNumber, path);

        const std::lock_guard<std::mutex> guard (layoutLock());
        const auto index = (size_t) (glyphNumber - clusterBase);

        // A number this typeface has not handed out draws nothing.
        if (index >= faces->clusters.size())
            return false;

        const auto& cluster = faces->clusters[index];
        // The same factor as in layoutFor, so the outlines fit the advances and offsets computed
        // there.
        const auto scale = faces->emInHeights / cluster.face->unitsPerEm();

        // Zero initialisation leaves shift and delta at 0, so FreeType passes the coordinates on
        // unchanged.
        FT_Outline_Funcs steps {};
        steps.move_to = &OutlineSink::moveTo;
        steps.line_to = &OutlineSink::lineTo;
        steps.conic_to = &OutlineSink::conicTo;
        steps.cubic_to = &OutlineSink::cubicTo;

        for (size_t i = 0; i < cluster.glyphs.size(); ++i)
        {
            // FT_LOAD_NO_SCALE yields font units, so no size has to be set on the face. A glyph
            // that cannot be loaded or is not an outline is skipped, and the rest of the cluster
            // is still drawn.
            if (FT_Load_Glyph (cluster.face->ft, cluster.glyphs[i], FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
                || cluster.face->ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
                continue;

            OutlineSink sink { path, scale, cluster.offsets[i] };
            FT_Outline_Decompose (&cluster.face->ft->glyph->outline, &steps, &sink);
            // Closes the glyph's last contour, which no further moveTo would close.
            path.closeSubPath();
        }

        return ! path.isEmpty();
    }

    juce::EdgeTable* ShapedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
    {
        if (glyphNumber == emptyGlyph)
            return nullptr;

        if (glyphNumber < clusterBase)
            return embedded->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

        // The base class builds the table from getOutlineForGlyph, which takes layoutLock itself;
        // holding the lock here would deadlock.
        return juce::Typeface::getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
    }

    ShapedTypeface::GlyphSource ShapedTypeface::describeGlyph (int glyphNumber)
    {
        GlyphSource source;

        if (glyphNumber < clusterBase)
        {
            source.embedded = true;
            source.family = getName();
            return source;
        }

        const std::lock_guard<std::mutex> guard (layoutLock());
        const auto index = (size_t) (glyphNumber - clusterBase);

        // For an unknown number the source is returned with its default values.
        if (index < faces->clusters.size())
        {
            const auto& cluster = faces->clusters[index];
            // A cluster number alone does not mean an installed font: right-to-left or mixed text
            // may be shaped with the embedded face too.
            source.embedded = cluster.face == &faces->own;
            source.family = cluster.face->family;
            source.file = cluster.face->file;
            source.glyphs = cluster.glyphs;
        }

        return source;
    }

    //==============================================================================
    bool readsRightToLeft (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto type = fribidi_get_bidi_type ((FriBidiChar) p.getAndAdvance());

            // The first strong character decides; digits, punctuation and blanks before it are
            // passed over. "123" before a Hebrew word gives true, "Play" before it gives false,
            // and a text without strong characters gives false.
            if (FRIBIDI_IS_STRONG (type))
                return FRIBIDI_IS_RTL (type);
        }

        return false;
    }

    bool hasRightToLeft (const juce::String& text)
    {
        // Unlike readsRightToLeft, one such character anywhere is enough, so "Play" followed by a
        // Hebrew word gives true. It is the same test that makes embeddedAloneCanLayOut refuse a
        // text.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (readsRightToLeftType (fribidi_get_bidi_type ((FriBidiChar) p.getAndAdvance())))
                return true;

        return false;
    }

    juce::Justification justificationFor (const juce::String& text, juce::Justification justification)
    {
        if (! readsRightToLeft (text))
            return justification;

        auto flags = justification.getFlags();
        // Both sides are read before the flags are cleared, so the swap does not depend on the
        // order of the steps below. Left with top becomes right with top; centred and vertical
        // flags are kept.
        const auto left = (flags & juce::Justification::left) != 0;
        const auto right = (flags & juce::Justification::right) != 0;
        flags &= ~(juce::Justification::left | juce::Justification::right);

        if (left)
            flags |= juce::Justification::right;
        if (right)
            flags |= juce::Justification::left;

        return juce::Justification (flags);
    }
}
