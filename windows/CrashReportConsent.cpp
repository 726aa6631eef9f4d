/*
 * Shows a stored crash report in a modal window and records whether the user agrees to send it.
 * The entry point checks the command line, takes the review lock, picks a readable report and only
 * then loads the appearance and builds the window, since the controls fix their colours and fonts
 * while being constructed. The scrolling body holds the report and the form, the content around it
 * adds the footer with the two buttons, and the window ends its modal state with 1 for send or 0
 * for decline. The modal callback turns that result into an approval or a refusal on disk.
 * Completion is reported through the message queue.
 */
#include "windows/CrashReportConsent.h"

#include "app/CommandLineOptions.h"
#include "app/DesktopScale.h"
#include "app/LanguageSelection.h"
#include "app/LocalizedText.h"
#include "assets/QuelvoraUIFonts.h"
#include "windows/CrashReviewAppearance.h"
#include "crash/CrashStoreLock.h"
#include "crash/QuelvoraCrashReports.h"
#include "dialogs/DialogWindowSetup.h"
#include "app/QuelvoraUserDataPaths.h"
#include "painters/ChromePrimitives.h"
#include "painters/DialogKit.h"
#include "painters/PopupGlass.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <cmath>

namespace quelvora
{
    namespace
    {
        constexpr int reviewTitleBarHeight = 38;
        constexpr int maxWhenCharacters = 200;
        constexpr int maxDescriptionCharacters = 1000;
        constexpr int margin = 24;
        // Shared by the body layout and the footer note's measurement, so text is never wrapped to
        // a narrower width than this.
        constexpr int minimumBodyWidth = 200;

        // The number is cast without a check and refers to a position in the ColourRole enum, so
        // reordering that enum changes the colours used throughout this dialog.
        juce::Colour role (int number)
        {
            return QuelvoraDesign::colour (static_cast<QuelvoraDesign::ColourRole> (number));
        }

        /** The label height of a font role, before the interface scale. */
        float fontRoleHeight (int fontRole)
        {
            // Indexed by font role; a number outside the table falls back to 12. Role 1 gives 21
            // for the heading and role 6 gives 11 for small captions.
            constexpr float heights[] = { 24.0f, 21.0f, 16.0f, 14.0f, 12.5f, 12.0f, 11.0f, 10.0f, 12.0f, 12.0f, 19.0f };
            return fontRole >= 0 && fontRole < (int) std::size (heights) ? heights[fontRole] : 12.0f;
        }

        juce::Font scaledUIFont (float height, bool bold)
        {
            return assets::uiFont (ThemeManager::instance().scaledFont (height), bold);
        }

        juce::Justification textJustification (bool rightToLeft)
        {
            return rightToLeft ? juce::Justification::centredRight : juce::Justification::centredLeft;
        }

        /** The height of a text laid out with word wrap at a width. */
        float textHeight (const juce::String& text, const juce::Font& font, int width)
        {
            juce::AttributedString attributed;
            attributed.append (text, font);
            attributed.setWordWrap (juce::AttributedString::byWord);

            juce::TextLayout layout;
            // The width is kept at 1 or more, so a collapsed layout still yields a usable
            // measurement. The result may be fractional; callers round it up.
            layout.createLayout (attributed, (float) juce::jmax (1, width));
            return layout.getHeight();
        }

        int textWidth (const juce::String& text, const juce::Font& font)
        {
            return (int) std::ceil (font.getStringWidthFloat (text));
        }

        void setUpLabel (juce::Component& parent, juce::Label& label, const juce::String& text, int fontRole, bool bold,
                         juce::Justification justification)
        {
            label.setText (text, juce::dontSendNotification);
            label.setFont (scaledUIFont (fontRoleHeight (fontRole), bold));
            label.setJustificationType (justification);
            // The border must be empty because textHeight measures at the full label width. A
            // border would narrow the drawn text, which could then wrap to more lines than were
            // measured.
            label.setBorderSize ({});
            label.setColour (juce::Label::textColourId, role (fontRole == 6 ? 19 : 18));
            parent.addAndMakeVisible (label);
        }

        /** The common background of the content and the body: the dialog fill, the glass backdrop when one
            is in use, and the fill again at the opacity the backdrop asks for. */
        void paintBackground (juce::Graphics& g, juce::Component& component)
        {
            g.fillAll (role (2));
            const auto opacity = popupglass::drawWindowBackdrop (g, component, {});

            // An opaque result repeats the solid fill and so hides the backdrop. Otherwise the
            // fill is thinned: an opacity of 0.5 in a dark theme gives an alpha of 0.28, and the
            // backdrop shows through.
            if (opacity >= 0.999f)
                g.fillAll (role (2));
            else
                g.fillAll (role (2).withAlpha (opacity * (ThemeManager::instance().effectivePalette.isLight ? 0.63f : 0.56f)));
        }

        // Pairs a text key and its English wording with the payload member that supplies the
        // value. The layout and the separators are written for three columns, so another entry
        // needs changes there and in the label arrays.
        struct Fact { const char* nameKey; const char* name; const char* member; };
        constexpr Fact facts[] = { { "version", "Version", "app_version" },
                                   { "module", "Fault module", "fault_module" },
                                   { "error", "Error code", "exception_code" } };

        struct Moment { const char* key; const char* text; };
        // The order here is the order in the picker, where an entry's id is its index plus one.
        constexpr Moment moments[] = { { "when_startup", "At startup" },
                                       { "when_loading_project", "While opening a project" },
                                       { "when_loading_plugin", "While loading a plug-in" },
                                       { "when_playback", "During playback" },
                                       { "when_recording", "While recording" },
                                       { "when_exporting", "While exporting" },
                                       { "when_editing", "While editing" },
                                       { "when_closing", "While closing QuelVORA" } };

        /** Held by the review process for its whole life, so that a second one shows nothing. */
        std::unique_ptr<CrashStoreLock>& reviewLock()
        {
            static std::unique_ptr<CrashStoreLock> lock;
            return lock;
        }

        void post (const std::function<void()>& onFinished)
        {
            // The call is queued rather than made directly, so onFinished runs after the current
            // function or modal callback has returned. An empty function is accepted and does
            // nothing.
            juce::MessageManager::callAsync ([onFinished] { if (onFinished) onFinished(); });
        }
    }

    //==============================================================================
    bool CrashConsentBody::savedLanguageIsRightToLeft()
    {
        return localization::readSavedLanguageCode() == "arabic";
    }

    // Creates and fills the controls but gives them no bounds; layoutAtWidth does that once the
    // visible width is known. Fonts and colours are resolved here, so a later theme change doesn't
    // reach them by itself.
    CrashConsentBody::CrashConsentBody (const juce::var& payload, bool mirrored)
        : rightToLeft (mirrored)
    {
        const auto justification = textJustification (rightToLeft);

        setUpLabel (*this, heading, crashText ("heading", "QuelVORA closed unexpectedly"), 1, true, justification);
        setUpLabel (*this, intro, crashText ("body", "A report was saved locally. Review it before sharing with the QuelVORA team."), 5, false, justification);
        setUpLabel (*this, savedPill, crashText ("saved", "Saved locally"), 6, true, justification);
        setUpLabel (*this, privacyNote, crashText ("privacy", "Error details and recent logs only. Your projects and audio stay on this computer."), 5, false, justification);
        setUpLabel (*this, logCaption, crashText ("details", "Diagnostic log"), 3, true, justification);
        setUpLabel (*this, descriptionCaption, crashText ("description", "What were you doing?"), 3, true, justification);
        setUpLabel (*this, whenCaption, crashText ("when", "When did the crash happen? (required)"), 3, true, justification);
        setUpLabel (*this, whenRequiredHint, crashText ("when_required", "Required: tell us when the crash happened so the report can be sent."), 6, false, justification);

        dialogkit::EngravedTitleOverlay::install (heading);
        // This and the hint colour below override what setUpLabel has just set, so they have to
        // come after it.
        savedPill.setJustificationType (juce::Justification::centred);
        whenRequiredHint.setColour (juce::Label::textColourId, role (22));

        for (size_t i = 0; i < std::size (facts); ++i)
        {
            setUpLabel (*this, infoNames[i], crashText (facts[i].nameKey, facts[i].name), 6, false, justification);
            // A member absent from the payload reads as an empty string and leaves its column
            // blank. The value is also set as the tooltip, because a long module name may not fit
            // in a third of the width.
            const auto value = payload[facts[i].member].toString();
            setUpLabel (*this, infoValues[i], value, 4, true, justification);
            infoValues[i].setTooltip (value);
        }

        logViewer.setMultiLine (true, true);
        logViewer.setReadOnly (true);
        logViewer.setScrollbarsShown (true);
        logViewer.setCaretVisible (false);
        logViewer.setFont (assets::systemUIFont ("Consolas", 12.0f, false));
        logViewer.setText (payload["log"].toString(), false);
        logViewer.setTitle (logCaption.getText());
        logViewer.setDescription (logCaption.getText());
        logViewer.setColour (juce::TextEditor::backgroundColourId, role (5));
        logViewer.setColour (juce::TextEditor::textColourId, role (19));
        logViewer.setIndents (12, 10);
        addAndMakeVisible (logViewer);

        descriptionEditor.setMultiLine (true, true);
        descriptionEditor.setReturnKeyStartsNewLine (true);
        // Lets Escape travel on to the window, where it declines the report, instead of ending in
        // the editor. Return still starts a new line here.
        descriptionEditor.setEscapeAndReturnKeysConsumed (false);
        descriptionEditor.setScrollbarsShown (true);
        descriptionEditor.setFont (scaledUIFont (12.0f, false));
        descriptionEditor.setInputRestrictions (maxDescriptionCharacters);
        descriptionEditor.setTextToShowWhenEmpty (crashText ("placeholder", "Optional: describe the steps before the crash."), role (19));
        descriptionEditor.setTitle (descriptionCaption.getText());
        descriptionEditor.setDescription (descriptionCaption.getText());
        descriptionEditor.setJustification (justification);
        descriptionEditor.setIndents (12, 8);
        addAndMakeVisible (descriptionEditor);

        whenPicker.setTextWhenNothingSelected (crashText ("when_pick", "Choose a moment..."));

        // Ids start at 1 because a combo box uses 0 for no selection.
        for (int i = 0; i < (int) std::size (moments); ++i)
            whenPicker.addItem (crashText (moments[i].key, moments[i].text), i + 1);

        whenPicker.setTooltip (crashText ("when_pick_tooltip", "Pick the moment that best matches, then add details if you like."));
        whenPicker.onChange = [this]
        {
            // The choice is copied into the text field, replacing what was typed there, and that
            // field alone is read for the report. Passing true sends the change notification,
            // which hides the hint and enables the send button.
            if (whenPicker.getSelectedId() > 0)
                whenEditor.setText (whenPicker.getText(), true);
        };
        addAndMakeVisible (whenPicker);

        whenEditor.setMultiLine (false);
        whenEditor.setEscapeAndReturnKeysConsumed (false);
        whenEditor.setInputRestrictions (maxWhenCharacters);
        whenEditor.setFont (scaledUIFont (12.0f, false));
        whenEditor.setIndents (12, 8);
        whenEditor.setJustification (justification);
        whenEditor.setTextToShowWhenEmpty (crashText ("when_placeholder", "e.g. right after pressing Play with 3 plug-ins open"), role (19));
        whenEditor.setTitle (whenCaption.getText());
        whenEditor.setDescription (whenCaption.getText());
        whenEditor.onTextChange = [this]
        {
            // Text made only of spaces counts as empty, by the same trimmed test that decides
            // whether the report can be sent.
            whenRequiredHint.setVisible (whenEditor.getText().trim().isEmpty());

            // The callback is assigned by the surrounding content after this body has been built,
            // so it may still be empty.
            if (onWhenChanged)
                onWhenChanged();
        };
        addAndMakeVisible (whenEditor);
    }

    CrashConsentBody::~CrashConsentBody() = default;

    // Sets the label's bounds from its wrapped text and returns the height used, which the caller
    // adds to find the next position. The inset applies to both sides. A text measuring 31.2
    // becomes 32 plus 4 of slack, so with a minimum of 34 the label is 36 high.
    int CrashConsentBody::place (juce::Label& label, int top, int minimumHeight, int inset, int width)
    {
        const auto labelWidth = width - 2 * inset;
        const auto height = juce::jmax (minimumHeight, (int) std::ceil (textHeight (label.getText(), label.getFont(), labelWidth)) + 4);
        label.setBounds (margin + inset, top, labelWidth, height);
        return height;
    }

    // Lays the form out from top to bottom. Each block starts where the measured height of the
    // previous one ends, so longer translations push the rest down instead of overlapping it. The
    // order of the place calls therefore matters.
    void CrashConsentBody::layoutAtWidth (int visibleWidth)
    {
        const auto w = juce::jmax (minimumBodyWidth, visibleWidth - 2 * margin);

        const auto pillText = textWidth (savedPill.getText(), scaledUIFont (11.0f, true));
        // The text gets 28 pixels of padding, at least 100 in total and at most the body width: a
        // text of 60 gives 100, one of 90 gives 118.
        const auto pillWidth = pillText + 28 <= 99 ? 100 : juce::jmin (pillText + 28, w);
        savedPill.setBounds (rightToLeft ? visibleWidth - margin - pillWidth : margin, 20, pillWidth, 26);

        const auto headingHeight = place (heading, 58, 30, 0, w);
        const auto introHeight = place (intro, headingHeight + 66, 34, 0, w);
        // Leaves 18 pixels under the intro. With a heading of 30 and an intro of 34, the intro
        // runs from 96 to 130 and the facts start at 148.
        const auto factsTop = headingHeight + introHeight + 84;

        infoPanel = { margin, factsTop, w, 64 };
        const auto column = w / 3;

        for (int i = 0; i < 3; ++i)
        {
            // The offset of 38 is the margin plus 14 of padding, and the width leaves the same 14
            // at the other side. With a column of 184 the facts start at 38, 222 and 406;
            // mirrored, the first fact takes 406.
            const auto x = (rightToLeft ? 2 - i : i) * column + 38;
            infoNames[(size_t) i].setBounds (x, factsTop + 10, column - 28, 18);
            infoValues[(size_t) i].setBounds (x, factsTop + 30, column - 28, 24);
        }

        // The note is placed before its panel because the panel's height comes from the wrapped
        // text, with 12 pixels added above and below.
        const auto privacyHeight = place (privacyNote, factsTop + 90, 34, 14, w);
        privacyPanel = { margin, factsTop + 78, w, privacyHeight + 24 };

        const auto logCaptionTop = factsTop + privacyHeight + 118;
        const auto logCaptionHeight = place (logCaption, logCaptionTop, 24, 0, w);
        logViewer.setBounds (margin, logCaptionTop + logCaptionHeight + 8, w, 180);

        const auto whenCaptionTop = logViewer.getY() + 198;
        const auto rowTop = whenCaptionTop + place (whenCaption, whenCaptionTop, 24, 0, w) + 8;
        const auto pickerWidth = juce::jmin (w / 2, 240);
        whenPicker.setBounds (rightToLeft ? w + margin - pickerWidth : margin, rowTop, pickerWidth, 34);
        // The editor takes what the picker leaves, less a gap of 10. For a body width of 552 the
        // picker covers 24 to 264 and the editor 274 to 576; mirrored, the editor covers 24 to 326
        // and the picker starts at 336.
        whenEditor.setBounds (rightToLeft ? margin : pickerWidth + 34, rowTop, w - pickerWidth - 10, 34);

        // Space for the hint is reserved even while it is hidden, so the description below doesn't
        // jump when the hint comes and goes.
        const auto hintHeight = place (whenRequiredHint, rowTop + 40, 20, 0, w);
        const auto descriptionTop = rowTop + 52 + hintHeight;
        const auto descriptionCaptionHeight = place (descriptionCaption, descriptionTop, 24, 0, w);
        descriptionEditor.setBounds (margin, descriptionTop + descriptionCaptionHeight + 8, w, 64);

        // The height is known only now. It ends 16 pixels below the last editor and tells the
        // viewport how far it can scroll.
        setSize (visibleWidth, descriptionEditor.getY() + 80);
    }

    // Draws only the shapes behind the child controls, from the rectangles that layoutAtWidth
    // stored; the labels then paint their text on top.
    void CrashConsentBody::paint (juce::Graphics& g)
    {
        paintBackground (g, *this);
        const auto accent = role (22);

        const auto pill = savedPill.getBounds().toFloat();
        g.setColour (accent.withAlpha (0.1f));
        g.fillRoundedRectangle (pill, 13.0f);
        g.setColour (accent.withAlpha (0.32f));
        // Moving the outline by half a pixel and shrinking it by one centres the one-pixel stroke
        // on whole pixels and keeps it inside the pill.
        g.drawRoundedRectangle (pill.translated (0.5f, 0.5f).withSize (juce::jmax (0.0f, pill.getWidth() - 1.0f),
                                                                        juce::jmax (0.0f, pill.getHeight() - 1.0f)),
                                13.0f, 1.0f);

        dialogkit::drawModuleBody (g, infoPanel.toFloat(), 6.0f, accent, 0.25f);
        g.setColour (role (15));

        for (int k = 1; k <= 2; ++k)
        {
            const auto x = infoPanel.getX() + infoPanel.getWidth() * k / 3;
            g.drawVerticalLine (x, (float) infoPanel.getY() + 12.0f, (float) infoPanel.getBottom() - 12.0f);
        }

        g.setColour (accent.withAlpha (0.045f));
        g.fillRoundedRectangle (privacyPanel.toFloat(), 6.0f);
        g.setColour (accent.withAlpha (0.45f));
        // The accent bar stands at the side where reading starts, so it moves to the right edge
        // when mirrored.
        const auto barX = rightToLeft ? privacyPanel.getRight() - 3 : privacyPanel.getX();
        g.fillRoundedRectangle (juce::Rectangle<float> ((float) barX, (float) privacyPanel.getY() + 10.0f, 3.0f,
                                                        juce::jmax (0.0f, (float) privacyPanel.getHeight() - 20.0f)),
                                1.5f);
    }

    //==============================================================================
    CrashConsentContent::CrashConsentContent (const juce::var& payload, bool mirrored)
        : body (payload, mirrored), rightToLeft (mirrored)
    {
        // Set on the parent so that the child controls inherit it. The object is a member, which
        // is why the destructor has to detach it.
        setLookAndFeel (&lookAndFeel);

        // The false keeps ownership here: the body is a member and must not be deleted by the
        // viewport.
        viewport.setViewedComponent (&body, false);
        viewport.setScrollBarsShown (true, false);
        addAndMakeVisible (viewport);
        addAndMakeVisible (consentNote);
        addAndMakeVisible (sendButton);
        addAndMakeVisible (declineButton);

        consentNote.setText (crashText ("consent", "Only Send report uploads this report. If offline, it retries on your next launch."),
                             juce::dontSendNotification);
        consentNote.setFont (scaledUIFont (11.0f, false));
        consentNote.setBorderSize ({});
        consentNote.setColour (juce::Label::textColourId, role (19));
        consentNote.setJustificationType (textJustification (rightToLeft));

        sendButton.setButtonText (crashText ("send", "Send report"));
        sendButton.getProperties().set ("quelvoraPrimary", true);
        sendButton.onClick = [this]
        {
            // The field is tested again at the click, so the window ends with 1 only when a moment
            // has been given, whatever state the button is in.
            if (body.whenEditor.getText().trim().isNotEmpty())
                endWith (1);
        };

        declineButton.setButtonText (crashText ("decline", "Don't send"));
        declineButton.onClick = [this] { endWith (0); };

        body.onWhenChanged = [this] { updateSendState(); };
        // No text has changed yet, so the button and the hint are brought to their starting state
        // by hand.
        updateSendState();
        body.whenRequiredHint.setVisible (body.whenEditor.getText().trim().isEmpty());

        // Comes last because a new size triggers resized, which measures the texts and fonts set
        // above.
        setSize (initialWidth, initialHeight);
    }

    CrashConsentContent::~CrashConsentContent()
    {
        // The look-and-feel must be detached before the member it points to is destroyed.
        setLookAndFeel (nullptr);
    }

    void CrashConsentContent::updateSendState()
    {
        const auto ready = body.whenEditor.getText().trim().isNotEmpty();
        sendButton.setEnabled (ready);
        sendButton.setTooltip (ready ? juce::String()
                                     : localization::localizedText ("crash_report.when_required",
                                                                    "Required: tell us when the crash happened so the report can be sent."));
    }

    void CrashConsentContent::endWith (int result)
    {
        // Does nothing when the content isn't inside a dialog window. Otherwise the result reaches
        // the modal callback set up in runIfRequested.
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (result);
    }

    juce::String CrashConsentContent::note() const
    {
        const auto when = body.whenEditor.getText().trim();
        const auto details = body.descriptionEditor.getText().trim();
        // The moment always forms the first line; the description follows after a blank line and
        // is left out when empty. Example: "When: During playback", a blank line, then the user's
        // text.
        return "When: " + when + (details.isNotEmpty() ? "\n\n" + details : juce::String());
    }

    void CrashConsentContent::resized()
    {
        const auto width = getWidth(), height = getHeight();
        const auto noteHeight = juce::jmax (36, (int) std::ceil (textHeight (consentNote.getText(), consentNote.getFont(),
                                                                             juce::jmax (minimumBodyWidth, width - 2 * margin))) + 4);
        // Kept in a member because paint draws the footer from it. A one-line note uses the
        // minimum of 36 and gives a footer of 114.
        footerHeight = noteHeight + 78;
        // In a window shorter than the footer, the band takes the whole height and the viewport
        // shrinks to zero instead of going negative.
        const auto band = juce::jmin (footerHeight, height);

        viewport.setBounds (0, 0, width, height - band);
        // The scroll bar's width is subtracted whether or not it is showing, so the text doesn't
        // wrap anew when the bar appears.
        body.layoutAtWidth (viewport.getWidth() - viewport.getScrollBarThickness());

        const auto footerTop = height - band;
        consentNote.setBounds (margin, footerTop + 8, juce::jmax (0, width - 2 * margin), juce::jmin (juce::jmax (0, band - 16), noteHeight));

        // The 60 stands for two margins of 24 and a gap of 12. At a width of 600 a long caption
        // can widen its button to 270, and both still fit side by side.
        const auto half = (width - 60) / 2;
        const auto sendText = textWidth (sendButton.getButtonText(), scaledUIFont (12.5f, true)) + 44;
        const auto sendWidth = sendText <= 139 ? 140 : juce::jmin (sendText, half);
        const auto declineText = textWidth (declineButton.getButtonText(), scaledUIFont (12.5f, false)) + 44;
        const auto declineWidth = declineText <= 129 ? 130 : juce::jmin (declineText, half);
        const auto buttonTop = height - 56;

        // Send takes the outer edge in both directions: the left when mirrored, the right
        // otherwise, with decline 12 pixels further in.
        if (rightToLeft)
        {
            sendButton.setBounds (margin, buttonTop, sendWidth, 38);
            declineButton.setBounds (sendWidth + 36, buttonTop, declineWidth, 38);
        }
        else
        {
            sendButton.setBounds (width - margin - sendWidth, buttonTop, sendWidth, 38);
            declineButton.setBounds (width - 36 - sendWidth - declineWidth, buttonTop, declineWidth, 38);
        }
    }

    void CrashConsentContent::paint (juce::Graphics& g)
    {
        paintBackground (g, *this);

        const auto width = getWidth();
        const auto footerTop = getHeight() - footerHeight;
        g.setColour (role (4));
        g.fillRect (0, footerTop, width, footerHeight);

        // Leaves out the line and the well when the footer has no room for them or the area being
        // repainted doesn't touch them.
        if (footerHeight - 12 > 0 && width - 24 > 0 && g.clipRegionIntersects ({ 10, footerTop + 4, width - 20, footerHeight - 8 }))
        {
            const auto accent = role (22);
            juce::ColourGradient hairline (accent.withAlpha (0.0f), 12.0f, 0.0f, accent.withAlpha (0.0f), (float) width - 12.0f, 0.0f, false);
            hairline.addColour (0.5, accent.withAlpha (0.42f));
            g.setGradientFill (hairline);
            g.fillRect (24, footerTop + 5, width - 48, 1);

            chrome::drawEmbeddedWell (g, juce::Rectangle<int> (12, footerTop + 11, juce::jmax (0, width - 24),
                                                               juce::jmax (0, juce::jmax (0, footerHeight - 18) - 2)).toFloat());
        }
    }

    //==============================================================================
    CrashReportConsent::CrashReportConsent()
        : juce::DialogWindow (juce::String::fromUTF8 ("QuelVORA \xc2\xb7 ") + crashText ("title", "Crash report"),
                              role (2), true, true, 1.0f)
    {
    }

    CrashReportConsent::~CrashReportConsent()
    {
        setLookAndFeel (nullptr);
    }

    void CrashReportConsent::closeButtonPressed()
    {
        // Closing the window counts as refusing, with the same result as the decline button.
        exitModalState (0);
    }

    void CrashReportConsent::resized()
    {
        // The base class has to run first: it adds the Escape shortcut again on a resize, so the
        // shortcut is cleared after each such call.
        juce::DialogWindow::resized();

        // The framework makes Escape a shortcut of the close button, which reads the key's state when the
        // key goes up and can miss a short press; the window's own Escape handling always sees it.
        if (auto* close = getCloseButton())
            close->clearShortcuts();
    }

    bool CrashReportConsent::escapeKeyPressed()
    {
        // Escape declines like the close button (the framework's dialog would only hide the window).
        closeButtonPressed();
        return true;
    }

    // Returns false, without ever calling onFinished, when the option is absent, so a normal start
    // can go on. Once it returns true, the review has taken over and onFinished is posted either
    // from here or after the user's answer.
    bool CrashReportConsent::runIfRequested (const juce::String& commandLine, std::function<void()> onFinished)
    {
        if (! commandline::hasOption (commandLine, crashReviewOption))
            return false;

        // Any non-empty value skips the window, even "0".
        if (juce::SystemStats::getEnvironmentVariable (skipWindowVariable, {}).isNotEmpty())
        {
            juce::Logger::writeToLog ("[CRASH] The crash review window is skipped in this automated run");
            post (onFinished);
            return true;
        }

        // Nothing to review leaves no trace, not even the lock file; a report found is offered only by the
        // process that holds the review lock.
        if (CrashReports::nextUnreviewedReport() == juce::File())
        {
            post (onFinished);
            return true;
        }

        // Stored for the whole process rather than in a local variable, because the window
        // outlives this function and the lock must still be held when the user answers.
        reviewLock() = std::make_unique<CrashStoreLock> (CrashReports::storeFolder (QuelvoraUserDataPaths()),
                                                         CrashStoreLock::reviewLockName);

        // A store that cannot be locked cannot keep the user's decision either (the reason is logged):
        // its report is not offered, rather than offered again at every start.
        if (! reviewLock()->isHeld())
        {
            juce::Logger::writeToLog (reviewLock()->state() == FolderLock::State::heldElsewhere
                                          ? "[CRASH] Another review process shows the crash report"
                                          : "[CRASH] The crash report folder cannot be written; its reports are offered once it can");
            post (onFinished);
            return true;
        }

        // The lock names the report before its payload is read, so that from then on no process's
        // pruning takes it while the window shows it.
        const auto offer = [] (const juce::File& candidate)
        {
            // A failed mark is only logged and the report is still offered. An empty file, meaning
            // that no report is left, is not marked at all.
            if (candidate != juce::File() && ! reviewLock()->setReport (candidate))
                juce::Logger::writeToLog ("[CRASH] Could not mark " + candidate.getFileName() + " as under review");

            return CrashReports::makePayload (candidate);
        };

        // Asked again now that the lock is held: another process may have dealt with the report
        // found by the first check in the meantime.
        auto record = CrashReports::nextUnreviewedReport();
        auto payload = offer (record);

        // A report that cannot be read or fails its checks is declined, so that it does not hide the
        // older reports behind it at every start; the next one is offered instead.
        while (record != juce::File() && ! isJsonObject (payload))
        {
            juce::Logger::writeToLog ("[CRASH] The crash report " + record.getFileName() + " cannot be read or is damaged; declined");
            CrashReports::decline (record);

            // If the refusal left no file behind, the same report could be returned again and the
            // loop would never end, so the search stops here.
            if (! CrashReports::sibling (record, "reviewed.json").existsAsFile())
                break;

            record = CrashReports::nextUnreviewedReport();
            payload = offer (record);
        }

        // Reached without a payload either when no reports remain or when a refusal could not be
        // stored; both end without a window.
        if (! isJsonObject (payload))
        {
            post (onFinished);
            return true;
        }

        // Must come before the window is created, because its controls read their colours and
        // scaled fonts during construction.
        loadCrashReviewAppearance();
        desktopscale::apply();

        auto* window = new CrashReportConsent();
        // The title bar's height first, so the window is sized around the content with its own title bar.
        window->setTitleBarHeight (reviewTitleBarHeight);
        // The window takes ownership of the content, and the true makes it adopt the content's
        // size.
        window->setContentOwned (new CrashConsentContent (payload), true);
        configureDialogWindow (*window, true, reviewTitleBarHeight);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        window->toFront (true);

        // Record and payload are captured by value, so what is approved is the payload that was on
        // screen. The window is deleted by the modal manager after this callback, so its content
        // can still be read inside it.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([window, record, payload, onFinished] (int result)
        {
            // Only 1 means consent; the decline button, the close button and Escape all arrive
            // here as 0 and store a refusal.
            if (result != 1)
            {
                CrashReports::decline (record);
                post (onFinished);
                return;
            }

            auto* content = dynamic_cast<CrashConsentContent*> (window->getContentComponent());

            // The approval has to be stored before the sender is launched. If it fails, the report
            // is neither sent nor declined, and the user gets a message instead.
            if (content != nullptr && CrashReports::approve (record, content->note(), payload))
            {
                CrashReports::launchPendingSender();
                post (onFinished);
                return;
            }

            // The process ends only once the user has seen why nothing was sent.
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "QuelVORA",
                                                    crashText ("unavailable", "Couldn't prepare the report. Try again next time."),
                                                    {}, nullptr,
                                                    juce::ModalCallbackFunction::create ([onFinished] (int) { post (onFinished); }));
        }), true);

        // The window is still open at this point; the answer is handled later by the callback.
        return true;
    }
}
