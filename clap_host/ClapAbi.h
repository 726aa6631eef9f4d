/** The part of the CLAP 1.2 plug-in ABI that this host speaks, declared in plain C.

    The host and the test plug-ins are built on this one header, so a layout mistake here would be
    shared by both sides and pass every test; the static assertions at the end therefore pin the sizes
    and offsets of the published x86-64 Linux ABI (CLAP 1.2.10) independently of the declarations.

    Plain C layout, natural alignment, C's one-byte bool; every callback takes its own (const) record
    first, except the entry's functions.
*/
#ifndef QUELVORA_CLAP_HOST_CLAPABI_H
#define QUELVORA_CLAP_HOST_CLAPABI_H

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
 #include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ============================================================================================== */
/* Versions, identifiers and scalar types                                                          */

typedef struct clap_version
{
    /* Three 4-byte fields make 12 bytes, so a record that starts with a version and goes on with a
       pointer has 4 bytes of padding, and that pointer lands at offset 16. */
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

/* CLAP_VERSION_INIT expands to { 1, 2, 10 } from these, which makes them the version that a record
   initialised with it reports to the other side. */
#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 10
#define CLAP_VERSION_INIT { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION }

/* Major version 0 was the draft era; everything from 1.0 on is binary compatible. */
static inline bool clap_version_is_compatible (const clap_version_t v) { return v.major >= 1; }

/* An id names an object and is not its position in a list. Callbacks taking an index and callbacks
   taking a clap_id have the same C type here, so the compiler does not notice when they are mixed
   up. */
typedef uint32_t clap_id;
/* Reserved as "no object", so no parameter, port or timer may use it as its id. */
#define CLAP_INVALID_ID UINT32_MAX

/* Signed fixed point with 31 fractional bits: 1.5 beats is 1.5 * 2147483648 = 3221225472, and half
   a second is 1073741824. Positions before the start are negative. */
typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
/* When converting from a double, multiply by the factor before casting to the integer type;
   casting first would drop the fraction of the beat or second. */
#define CLAP_BEATTIME_FACTOR 2147483648LL
#define CLAP_SECTIME_FACTOR 2147483648LL

/* Seconds since the UNIX epoch, with 0 for an unknown time. */
typedef uint64_t clap_timestamp;

/* Both sizes include the terminating zero, so a name has at most 255 bytes of text. They are part
   of the binary layout: changing one moves the members behind the arrays. */
#define CLAP_NAME_SIZE 256
#define CLAP_PATH_SIZE 1024

/* Ids have to be compared by their text. Each translation unit that includes this header has its
   own copy of the arrays, so the host's and a plug-in's addresses differ for the same id. */
static const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";
static const char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
/* A second id for the same factory; a lookup that tries only one of the two does not find a
   plug-in that answers only to the other. */
static const char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";

/* An extension id goes to get_extension, which returns an untyped pointer or null. The caller
   casts it to the table belonging to that id, and to the right side's table: for "clap.params" a
   plug-in returns clap_plugin_params_t and a host clap_host_params_t. */
static const char CLAP_EXT_PARAMS[] = "clap.params";
static const char CLAP_EXT_STATE[] = "clap.state";
static const char CLAP_EXT_LATENCY[] = "clap.latency";
static const char CLAP_EXT_TAIL[] = "clap.tail";
static const char CLAP_EXT_GUI[] = "clap.gui";
static const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
static const char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";
static const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";
static const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
static const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
/* Names the same interface as the id above, so both lead to the same table type. */
static const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";
static const char CLAP_EXT_LOG[] = "clap.log";
static const char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";
static const char CLAP_EXT_THREAD_POOL[] = "clap.thread-pool";

/* Passed as the api of the GUI calls and of clap_window, where it tells the reader which member of
   the union is set. */
static const char CLAP_WINDOW_API_X11[] = "x11";
static const char CLAP_PLUGIN_ID_ABI_CLAP[] = "clap";

/* ============================================================================================== */
/* Host                                                                                            */

typedef struct clap_host
{
    /* The plug-in keeps the pointer it receives in create_plugin, so the record must outlive the
       plug-in and must not move. */
    clap_version_t clap_version;
    /* Callbacks are plain functions without captures; this pointer is how a host callback gets
       back to its own object. */
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension) (const struct clap_host* host, const char* extension_id);
    /* The three requests return nothing and promise no immediate action: the host carries them out
       later, outside the call. */
    void (*request_restart) (const struct clap_host* host);
    void (*request_process) (const struct clap_host* host);
    /* Answered by a later call of the plug-in's on_main_thread, which gives code on other threads
       a way to get work done on the main thread. */
    void (*request_callback) (const struct clap_host* host);
} clap_host_t;

/* ============================================================================================== */
/* Events                                                                                          */

#define CLAP_CORE_EVENT_SPACE_ID 0

/* Bits for the flags of clap_event_header, so they can be combined; both together are 3. */
enum
{
    CLAP_EVENT_IS_LIVE = 1 << 0,
    CLAP_EVENT_DONT_RECORD = 1 << 1
};

/* Values for the header's type. They have this meaning only while space_id is
   CLAP_CORE_EVENT_SPACE_ID, so a reader checks the space before it picks a struct by the type. */
enum
{
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    /* Goes from the plug-in to the host, telling it that a voice has finished; a note-off alone
       does not say that, as the release may still sound. */
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12
};

/* Being the first member of the event structs, the header has the same address as its event. That
   is what lets the lists pass header pointers and readers cast them back to the full type. */
typedef struct clap_event_header
{
    /* Size of the whole event with its header, 40 for a clap_event_note_t. Code that copies an
       event into a fixed slot has to compare this with the slot's size first. */
    uint32_t size;
    /* Sample offset from the start of the current block, not a song position. A list is ordered by
       it, so events must be added in time order. */
    uint32_t time;
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

typedef struct clap_event_note
{
    clap_event_header_t header;
    /* A -1 in note_id, port_index, channel or key matches anything, so a note-off with key 60 and
       note_id -1 addresses the notes on that key whatever their id. */
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    /* Runs from 0 to 1, so a MIDI velocity of 127 becomes 1.0 and has to be divided before it is
       stored here. */
    double velocity;
} clap_event_note_t;

typedef struct clap_event_param_value
{
    clap_event_header_t header;
    clap_id param_id;
    /* The pointer the plug-in published in clap_param_info for this parameter, given back
       unchanged so that it can skip the lookup by id. Null is allowed and makes it use param_id. */
    void* cookie;
    /* With -1 in these four members the value applies to the parameter as a whole; other values
       narrow it to matching notes. */
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    /* In the parameter's own range, between min_value and max_value, and not normalised to 0..1. */
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_gesture
{
    /* Begin and end use the same struct and differ only in header.type; the value changes of one
       user gesture lie between them. */
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

enum
{
    /* The four HAS bits say which fields below may be read, and the others describe the state.
       Playing with a known tempo alone is 1 | 16 = 17, and the beat, second and time signature
       fields then mean nothing. */
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7
};

typedef struct clap_event_transport
{
    /* Reaches the plug-in in two ways: through clap_process.transport for the start of the block,
       and as a CLAP_EVENT_TRANSPORT event for a change within it. */
    clap_event_header_t header;
    /* Takes the CLAP_TRANSPORT bits; the flags inside the header are a separate member with the
       CLAP_EVENT bits. */
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    /* Added to the tempo for each sample, which describes a ramp without sending an event per
       step. */
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    /* The start of the current bar in fixed-point beats, while bar_number counts bars from 0 at
       song position 0. */
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_event_midi
{
    clap_event_header_t header;
    uint16_t port_index;
    /* Holds the raw message bytes. Shorter messages still occupy the 3 bytes, and the status byte
       tells how many count. */
    uint8_t data[3];
} clap_event_midi_t;

typedef struct clap_event_midi_sysex
{
    /* header.size covers this struct alone, not the bytes that buffer points at. Copying the event
       therefore copies just the pointer, and whoever keeps it beyond the call has to copy the data
       too. */
    clap_event_header_t header;
    uint16_t port_index;
    const uint8_t* buffer;
    /* Number of bytes at buffer, unlike the size in the header. */
    uint32_t size;
} clap_event_midi_sysex_t;

typedef struct clap_input_events
{
    /* Belongs to whoever built the list; the callbacks receive the list and find their storage
       through it. */
    void* ctx;
    uint32_t (*size) (const struct clap_input_events* list);
    /* Valid indices run from 0 to size - 1. */
    const clap_event_header_t* (*get) (const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events
{
    void* ctx;
    /* Returns false when the event was not taken, for example because no room is left. The pushed
       event may live on the caller's stack, so a receiver that needs it later has to copy it. */
    bool (*try_push) (const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

/* ============================================================================================== */
/* Processing                                                                                      */

typedef struct clap_audio_buffer
{
    /* One pointer per channel, channel_count in all. A buffer uses either data32 or data64; the
       one that is not used is null. */
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    /* A set bit says that the channel of that number holds one value throughout the block: 5 marks
       channels 0 and 2. It is a hint, the samples have to be written all the same, and 0 claims
       nothing. */
    uint64_t constant_mask;
} clap_audio_buffer_t;

typedef int32_t clap_process_status;

enum
{
    /* Failure is the zero here, so testing the status like a bool treats every other result,
       including SLEEP, as success. */
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4
};

typedef struct clap_process
{
    /* A running sample count that does not jump with the song position, or -1 when the host has
       none. */
    int64_t steady_time;
    /* May vary from call to call, within the limits that were passed to activate. */
    uint32_t frames_count;
    /* Null when the host has no transport, so a plug-in checks it before reading the flags. */
    const clap_event_transport_t* transport;
    /* The const covers the records but not the samples: through float** the input data stays
       writable. */
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

/* ============================================================================================== */
/* Plug-in, descriptor, factory and entry                                                          */

typedef struct clap_plugin_descriptor
{
    /* The ABI version of the plug-in, while the version further down is the text of the product's
       own version. */
    clap_version_t clap_version;
    /* The key for create_plugin, and what a host can store to find the plug-in again; position in
       the factory is no substitute. */
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    /* The list has no count, so a reader walks it until the null entry, and a descriptor without
       features still needs that entry. */
    const char* const* features; /* null-terminated */
} clap_plugin_descriptor_t;

typedef struct clap_plugin
{
    const clap_plugin_descriptor_t* desc;
    /* The plug-in's counterpart of host_data, reserved for its own use; the host leaves it alone. */
    void* plugin_data;
    /* Calls nest: init, activate, start_processing, process, then stop_processing, deactivate and
       destroy. After a failed init the instance still has to be destroyed. */
    bool (*init) (const struct clap_plugin* plugin);
    void (*destroy) (const struct clap_plugin* plugin);
    /* The rate and the frame limits hold until deactivate, so changing either means deactivating
       and activating again. */
    bool (*activate) (const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count, uint32_t max_frames_count);
    void (*deactivate) (const struct clap_plugin* plugin);
    bool (*start_processing) (const struct clap_plugin* plugin);
    void (*stop_processing) (const struct clap_plugin* plugin);
    /* Clears voices and internal buffers without giving up the activation. */
    void (*reset) (const struct clap_plugin* plugin);
    clap_process_status (*process) (const struct clap_plugin* plugin, const clap_process_t* process);
    /* The id selects the type behind the returned pointer, and null means that the plug-in does
       not support the extension. */
    const void* (*get_extension) (const struct clap_plugin* plugin, const char* id);
    void (*on_main_thread) (const struct clap_plugin* plugin);
} clap_plugin_t;

typedef struct clap_plugin_factory
{
    uint32_t (*get_plugin_count) (const struct clap_plugin_factory* factory);
    /* Takes an index below get_plugin_count, whereas create_plugin takes the id found in the
       descriptor. */
    const clap_plugin_descriptor_t* (*get_plugin_descriptor) (const struct clap_plugin_factory* factory, uint32_t index);
    /* Returns null on failure. A plug-in that was created still needs its init before other calls. */
    const clap_plugin_t* (*create_plugin) (const struct clap_plugin_factory* factory, const clap_host_t* host, const char* plugin_id);
} clap_plugin_factory_t;

typedef struct clap_plugin_entry
{
    clap_version_t clap_version;
    /* Called once the library is loaded and before get_factory. A successful init is paired with
       deinit, after which nothing obtained from the library may be used. */
    bool (*init) (const char* plugin_path);
    void (*deinit) (void);
    const void* (*get_factory) (const char* factory_id);
} clap_plugin_entry_t;

/* ============================================================================================== */
/* Streams                                                                                         */

typedef struct clap_istream
{
    void* ctx;
    /* Returns the number of bytes read, 0 at the end and a negative value on error. A read may be
       short: asking for 100 bytes can give 60, then 40, then 0, so the reader loops. */
    int64_t (*read) (const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream
{
    void* ctx;
    /* May take fewer bytes than offered as well, so the writer goes on with the remainder until it
       is done or a negative value is returned. */
    int64_t (*write) (const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

/* ============================================================================================== */
/* Parameters                                                                                      */

typedef uint32_t clap_param_info_flags;

enum
{
    /* Combined in clap_param_info.flags: a stepped parameter that can be automated has 1 | 32 =
       33. */
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    /* The PER bits refine the plain automatable bit by the note address that a value event may
       carry; the group from bit 10 on does the same for modulation. */
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16
};

typedef struct clap_param_info
{
    clap_id id;
    clap_param_info_flags flags;
    /* Handed back to the plug-in in parameter events, and valid until the parameter list is
       rescanned as a whole. */
    void* cookie;
    char name[CLAP_NAME_SIZE];
    /* A path with slashes that groups the parameter, not the name of a code module. */
    char module[CLAP_PATH_SIZE];
    /* The range of plain values. A host working with 0..1 converts by min + n * (max - min): for
       -60 to 12, the position 0.5 gives -24. */
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params
{
    uint32_t (*count) (const clap_plugin_t* plugin);
    /* The one call here that takes an index; the id it fills in is what the value calls and the
       events expect. */
    bool (*get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (*get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    /* The capacity counts the terminating zero, so a buffer of 32 bytes holds 31 bytes of text. */
    bool (*value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer, uint32_t out_buffer_capacity);
    bool (*text_to_value) (const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text, double* out_value);
    /* Exchanges parameter events while no process call does so, using the same list types. It must
       not run at the same time as process. */
    void (*flush) (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
} clap_plugin_params_t;

typedef uint32_t clap_param_rescan_flags;

enum
{
    /* These bits tell the host how much to read again. VALUES and TEXT leave the parameter list as
       it is, whereas ALL is for added or removed parameters and requires a deactivated plug-in. */
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3
};

typedef uint32_t clap_param_clear_flags;

enum
{
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2
};

typedef struct clap_host_params
{
    void (*rescan) (const clap_host_t* host, clap_param_rescan_flags flags);
    void (*clear) (const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
    /* Asks for an exchange of parameter events, which the host gives by either flush or a process
       call. */
    void (*request_flush) (const clap_host_t* host);
} clap_host_params_t;

/* ============================================================================================== */
/* State, latency and tail                                                                         */

typedef struct clap_plugin_state
{
    /* State goes through the stream as bytes that only the plug-in understands; the host stores
       them and offers the same sequence to load. */
    bool (*save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (*load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state
{
    /* Reports a state change that the host cannot see otherwise; changes sent as parameter values
       already imply it. */
    void (*mark_dirty) (const clap_host_t* host);
} clap_host_state_t;

typedef struct clap_plugin_latency
{
    /* Counted in samples, so the same latency in milliseconds gives another number at another
       sample rate. */
    uint32_t (*get) (const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    void (*changed) (const clap_host_t* host);
} clap_host_latency_t;

typedef struct clap_plugin_tail
{
    /* In samples as well; INT32_MAX or more stands for a tail without end. */
    uint32_t (*get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail
{
    void (*changed) (const clap_host_t* host);
} clap_host_tail_t;

/* ============================================================================================== */
/* Audio and note ports                                                                            */

enum
{
    /* Bits for clap_audio_port_info.flags. The 64-bit ones concern the data64 member of
       clap_audio_buffer, which may be used only for ports that declare support. */
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3
};

enum
{
    /* Each bit names one aspect to read again, and LIST covers ports that were added or removed. */
    CLAP_AUDIO_PORTS_RESCAN_NAMES = 1 << 0,
    CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1 << 1,
    CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1 << 2,
    CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1 << 3,
    CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1 << 4,
    CLAP_AUDIO_PORTS_RESCAN_LIST = 1 << 5
};

typedef struct clap_audio_port_info
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    /* An id string such as "mono" or "stereo", compared by text; null leaves the type unspecified. */
    const char* port_type;
    /* The id of the port in the other direction that may share its buffer, or CLAP_INVALID_ID when
       in-place processing is not offered. */
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports
{
    /* Inputs and outputs are counted separately, so index 0 exists once for each direction and get
       needs the same is_input as count. */
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

typedef struct clap_host_audio_ports
{
    /* Asked for one flag at a time, before calling rescan with it. */
    bool (*is_rescan_flag_supported) (const clap_host_t* host, uint32_t flag);
    void (*rescan) (const clap_host_t* host, uint32_t flags);
} clap_host_audio_ports_t;

enum
{
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3
};

typedef struct clap_note_port_info
{
    clap_id id;
    /* A set of dialect bits, while preferred_dialect is one bit out of it: CLAP and MIDI together
       are 3, with a preference of 1 or 2. */
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports
{
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
} clap_plugin_note_ports_t;

typedef struct clap_host_note_ports
{
    /* Returns the host's own mask, to be intersected with the port's supported_dialects. */
    uint32_t (*supported_dialects) (const clap_host_t* host);
    void (*rescan) (const clap_host_t* host, uint32_t flags);
} clap_host_note_ports_t;

/* ============================================================================================== */
/* GUI                                                                                             */

typedef unsigned long clap_xwnd;

typedef struct clap_window
{
    /* The tag of the union: reading a member that does not fit this api misinterprets the handle. */
    const char* api;
    union
    {
        void* cocoa;
        clap_xwnd x11;
        void* win32;
        void* ptr;
    };
} clap_window_t;

typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    /* The two numbers give a ratio and not a size, for example 16 and 9, and count only when
       preserve_aspect_ratio is set. */
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

typedef struct clap_plugin_gui
{
    bool (*is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    /* Writes through both pointers, and the api it sets is a string owned by the plug-in. */
    bool (*get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (*create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    /* Frees the GUI and leaves the plug-in running, unlike the destroy of clap_plugin. */
    void (*destroy) (const clap_plugin_t* plugin);
    bool (*set_scale) (const clap_plugin_t* plugin, double scale);
    bool (*get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize) (const clap_plugin_t* plugin);
    bool (*get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    /* Changes width and height in place to the nearest size that works; the result is then what
       goes to set_size. */
    bool (*adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    /* For an embedded window, while set_transient places a floating one above the host's window.
       The is_floating passed to create decides which of the two applies. */
    bool (*set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (*show) (const clap_plugin_t* plugin);
    bool (*hide) (const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui
{
    void (*resize_hints_changed) (const clap_host_t* host);
    bool (*request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (*request_show) (const clap_host_t* host);
    bool (*request_hide) (const clap_host_t* host);
    /* When was_destroyed is true, the host still calls the GUI's destroy to acknowledge it. */
    void (*closed) (const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

/* ============================================================================================== */
/* Timers and file descriptors on the host's main-thread event loop                                */

typedef struct clap_plugin_timer_support
{
    void (*on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    /* The host picks the id and writes it to timer_id; on_timer then receives that id, which lets
       a plug-in tell several timers apart. */
    bool (*register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer) (const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

typedef uint32_t clap_posix_fd_flags_t;

enum
{
    /* Used both as the events to wait for in register_fd and as the events that occurred in on_fd,
       where several can be set at once. */
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2
};

typedef struct clap_plugin_posix_fd_support
{
    void (*on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    bool (*register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    /* Replaces the mask of a descriptor that is already registered; the flags are not added to the
       old ones. */
    bool (*modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

/* ============================================================================================== */
/* Log and thread check                                                                            */

typedef int32_t clap_log_severity;

enum
{
    /* The order reflects severity up to FATAL. The last two say who broke the rules, yet compare
       as greater, so a threshold test lets them through. */
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6
};

typedef struct clap_host_log
{
    void (*log) (const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

typedef struct clap_host_thread_check
{
    /* Answers for the calling thread, so the question has to be asked on the thread in doubt. */
    bool (*is_main_thread) (const clap_host_t* host);
    bool (*is_audio_thread) (const clap_host_t* host);
} clap_host_thread_check_t;

/* ============================================================================================== */
/* Presets: discovery and loading                                                                  */

enum
{
    /* The kind decides how location is read: a path for FILE, and null for PLUGIN, where the
       presets sit inside the plug-in. */
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1
};

enum
{
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3
};

typedef struct clap_plugin_preset_load
{
    /* load_key picks one preset from a container holding several, and is null when the location is
       a single preset. */
    bool (*from_location) (const clap_plugin_t* plugin, uint32_t location_kind, const char* location, const char* load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load
{
    /* os_error carries the system's error number, or 0 when the failure did not come from the
       system. */
    void (*on_error) (const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key,
                      int32_t os_error, const char* msg);
    void (*loaded) (const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key);
} clap_host_preset_load_t;

typedef struct clap_universal_plugin_id
{
    /* The ABI name belongs to the identity, since the same id text may occur in another plug-in
       format; "clap" goes with CLAP ids. */
    const char* abi;
    const char* id;
} clap_universal_plugin_id_t;

typedef struct clap_preset_discovery_metadata_receiver
{
    void* receiver_data;
    void (*on_error) (const struct clap_preset_discovery_metadata_receiver* receiver, int32_t os_error, const char* error_message);
    /* Starts a preset, and the calls after it describe that preset until the next begin_preset. A
       false result tells the provider to stop. */
    bool (*begin_preset) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* name, const char* load_key);
    void (*add_plugin_id) (const struct clap_preset_discovery_metadata_receiver* receiver, const clap_universal_plugin_id_t* plugin_id);
    void (*set_soundpack_id) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
    void (*set_flags) (const struct clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
    void (*add_creator) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* creator);
    void (*set_description) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* description);
    void (*set_timestamps) (const struct clap_preset_discovery_metadata_receiver* receiver, clap_timestamp creation_time, clap_timestamp modification_time);
    void (*add_feature) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* feature);
    void (*add_extra_info) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* key, const char* value);
} clap_preset_discovery_metadata_receiver_t;

typedef struct clap_preset_discovery_filetype
{
    const char* name;
    const char* description;
    /* Written without the dot; an empty or null extension matches all files. */
    const char* file_extension;
} clap_preset_discovery_filetype_t;

typedef struct clap_preset_discovery_location
{
    uint32_t flags;
    const char* name;
    /* One of the LOCATION values, which also settles whether the location below holds a path. */
    uint32_t kind;
    const char* location;
} clap_preset_discovery_location_t;

typedef struct clap_preset_discovery_soundpack
{
    uint32_t flags;
    /* The link between a pack and its presets: the receiver's set_soundpack_id names this id. */
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp release_timestamp;
} clap_preset_discovery_soundpack_t;

typedef struct clap_preset_discovery_provider_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
} clap_preset_discovery_provider_descriptor_t;

typedef struct clap_preset_discovery_provider
{
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    /* The provider declares its file types, locations and packs to the indexer during this call,
       so the indexer must be ready before. */
    bool (*init) (const struct clap_preset_discovery_provider* provider);
    void (*destroy) (const struct clap_preset_discovery_provider* provider);
    /* Reports through the receiver, possibly several presets for one location, and the return
       value covers the call as a whole. */
    bool (*get_metadata) (const struct clap_preset_discovery_provider* provider, uint32_t location_kind, const char* location,
                          const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
    const void* (*get_extension) (const struct clap_preset_discovery_provider* provider, const char* extension_id);
} clap_preset_discovery_provider_t;

typedef struct clap_preset_discovery_indexer
{
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    /* The indexer is the host's side of discovery: providers call these functions, and a false
       result means the declaration was not accepted. */
    bool (*declare_filetype) (const struct clap_preset_discovery_indexer* indexer, const clap_preset_discovery_filetype_t* filetype);
    bool (*declare_location) (const struct clap_preset_discovery_indexer* indexer, const clap_preset_discovery_location_t* location);
    bool (*declare_soundpack) (const struct clap_preset_discovery_indexer* indexer, const clap_preset_discovery_soundpack_t* soundpack);
    const void* (*get_extension) (const struct clap_preset_discovery_indexer* indexer, const char* extension_id);
} clap_preset_discovery_indexer_t;

typedef struct clap_preset_discovery_factory
{
    uint32_t (*count) (const struct clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor_t* (*get_descriptor) (const struct clap_preset_discovery_factory* factory, uint32_t index);
    /* The provider keeps the indexer pointer, so that record has to live as long as the provider
       does. */
    const clap_preset_discovery_provider_t* (*create) (const struct clap_preset_discovery_factory* factory,
                                                       const clap_preset_discovery_indexer_t* indexer, const char* provider_id);
} clap_preset_discovery_factory_t;

/* ============================================================================================== */
/* The published x86-64 Linux layout. These numbers come from the ABI, not from the declarations    */
/* above: a mismatch here means a declaration is wrong.                                            */

#ifdef __cplusplus
 #define QUELVORA_CLAP_ASSERT(condition, what) static_assert (condition, what)
#else
 /* In C the keyword is _Static_assert, available from C11 on. */
 #define QUELVORA_CLAP_ASSERT(condition, what) _Static_assert (condition, what)
#endif

/* #type puts the type's name into the message, so a failing check shows which record is off. */
#define QUELVORA_CLAP_SIZE(type, bytes) QUELVORA_CLAP_ASSERT (sizeof (type) == (bytes), "size of " #type)
/* A size stays the same when two members of equal width trade places; a pinned offset catches that
   for the member it names. */
#define QUELVORA_CLAP_OFFSET(type, member, bytes) \
    QUELVORA_CLAP_ASSERT (offsetof (type, member) == (bytes), "offset of " #type "." #member)

/* Checked first because the numbers below rest on it. The size of unsigned long matters for
   clap_xwnd and is 4 on 64-bit Windows. */
QUELVORA_CLAP_ASSERT (sizeof (bool) == 1 && sizeof (void*) == 8 && sizeof (unsigned long) == 8, "x86-64 Linux data model");

QUELVORA_CLAP_SIZE (clap_version_t, 12);

/* 12 bytes of version, 4 of padding and three 8-byte pointers make 40. */
QUELVORA_CLAP_SIZE (clap_plugin_entry_t, 40);
QUELVORA_CLAP_OFFSET (clap_plugin_entry_t, init, 16);
QUELVORA_CLAP_OFFSET (clap_plugin_entry_t, get_factory, 32);

QUELVORA_CLAP_SIZE (clap_plugin_factory_t, 24);

QUELVORA_CLAP_SIZE (clap_plugin_descriptor_t, 88);
QUELVORA_CLAP_OFFSET (clap_plugin_descriptor_t, version, 64);
QUELVORA_CLAP_OFFSET (clap_plugin_descriptor_t, features, 80);

QUELVORA_CLAP_SIZE (clap_plugin_t, 96);
/* Nine pointers come before process, 9 * 8 = 72, so a callback added or lost ahead of it shows
   here. */
QUELVORA_CLAP_OFFSET (clap_plugin_t, process, 72);
QUELVORA_CLAP_OFFSET (clap_plugin_t, on_main_thread, 88);

QUELVORA_CLAP_SIZE (clap_host_t, 88);
QUELVORA_CLAP_OFFSET (clap_host_t, get_extension, 56);
QUELVORA_CLAP_OFFSET (clap_host_t, request_callback, 80);

QUELVORA_CLAP_SIZE (clap_process_t, 64);
/* steady_time takes 8 bytes and frames_count 4; the pointer then needs 4 bytes of padding. */
QUELVORA_CLAP_OFFSET (clap_process_t, transport, 16);
QUELVORA_CLAP_OFFSET (clap_process_t, in_events, 48);

QUELVORA_CLAP_SIZE (clap_audio_buffer_t, 32);

QUELVORA_CLAP_SIZE (clap_event_header_t, 16);
QUELVORA_CLAP_SIZE (clap_event_note_t, 40);
QUELVORA_CLAP_SIZE (clap_event_param_value_t, 56);
/* key ends at 42, and the double is aligned to 48. */
QUELVORA_CLAP_OFFSET (clap_event_param_value_t, value, 48);
/* 16 + 4, without padding at the end, since no member needs more than 4-byte alignment. */
QUELVORA_CLAP_SIZE (clap_event_param_gesture_t, 20);
QUELVORA_CLAP_SIZE (clap_event_transport_t, 104);
QUELVORA_CLAP_OFFSET (clap_event_transport_t, tempo, 40);
QUELVORA_CLAP_OFFSET (clap_event_transport_t, bar_number, 96);
/* The data ends at 21, and the size is rounded up to 24 for the 4-byte members. */
QUELVORA_CLAP_SIZE (clap_event_midi_t, 24);
QUELVORA_CLAP_OFFSET (clap_event_midi_t, data, 18);
QUELVORA_CLAP_SIZE (clap_event_midi_sysex_t, 40);
QUELVORA_CLAP_OFFSET (clap_event_midi_sysex_t, buffer, 24);
QUELVORA_CLAP_SIZE (clap_input_events_t, 24);
QUELVORA_CLAP_SIZE (clap_output_events_t, 16);

QUELVORA_CLAP_SIZE (clap_istream_t, 16);
QUELVORA_CLAP_SIZE (clap_ostream_t, 16);

QUELVORA_CLAP_SIZE (clap_plugin_params_t, 48);
/* 16 bytes before the arrays, then 256 + 1024 and three doubles: 16 + 1280 + 24 = 1320. */
QUELVORA_CLAP_SIZE (clap_param_info_t, 1320);
QUELVORA_CLAP_OFFSET (clap_param_info_t, name, 16);
QUELVORA_CLAP_OFFSET (clap_param_info_t, module, 272);
QUELVORA_CLAP_OFFSET (clap_param_info_t, min_value, 1296);
QUELVORA_CLAP_SIZE (clap_host_params_t, 24);

QUELVORA_CLAP_SIZE (clap_plugin_state_t, 16);
QUELVORA_CLAP_SIZE (clap_host_state_t, 8);
QUELVORA_CLAP_SIZE (clap_plugin_latency_t, 8);
QUELVORA_CLAP_SIZE (clap_host_latency_t, 8);
QUELVORA_CLAP_SIZE (clap_plugin_tail_t, 8);
QUELVORA_CLAP_SIZE (clap_host_tail_t, 8);

QUELVORA_CLAP_SIZE (clap_plugin_audio_ports_t, 16);
QUELVORA_CLAP_SIZE (clap_audio_port_info_t, 288);
QUELVORA_CLAP_OFFSET (clap_audio_port_info_t, flags, 260);
/* The channel count ends at 268, so 4 bytes of padding precede the pointer. */
QUELVORA_CLAP_OFFSET (clap_audio_port_info_t, port_type, 272);
QUELVORA_CLAP_OFFSET (clap_audio_port_info_t, in_place_pair, 280);
QUELVORA_CLAP_SIZE (clap_host_audio_ports_t, 16);

QUELVORA_CLAP_SIZE (clap_plugin_note_ports_t, 16);
/* Three 4-byte fields and the name: 12 + 256. Without a pointer inside, the size is not rounded up
   to 272. */
QUELVORA_CLAP_SIZE (clap_note_port_info_t, 268);
QUELVORA_CLAP_SIZE (clap_host_note_ports_t, 16);

/* Fifteen function pointers, 15 * 8. */
QUELVORA_CLAP_SIZE (clap_plugin_gui_t, 120);
QUELVORA_CLAP_SIZE (clap_window_t, 16);
QUELVORA_CLAP_OFFSET (clap_window_t, x11, 8);
QUELVORA_CLAP_SIZE (clap_host_gui_t, 40);

QUELVORA_CLAP_SIZE (clap_plugin_timer_support_t, 8);
QUELVORA_CLAP_SIZE (clap_host_timer_support_t, 16);
QUELVORA_CLAP_SIZE (clap_plugin_posix_fd_support_t, 8);
QUELVORA_CLAP_SIZE (clap_host_posix_fd_support_t, 24);

QUELVORA_CLAP_SIZE (clap_plugin_preset_load_t, 8);
QUELVORA_CLAP_SIZE (clap_host_preset_load_t, 16);
QUELVORA_CLAP_SIZE (clap_host_log_t, 8);
QUELVORA_CLAP_SIZE (clap_host_thread_check_t, 16);

QUELVORA_CLAP_SIZE (clap_preset_discovery_factory_t, 24);
QUELVORA_CLAP_SIZE (clap_preset_discovery_provider_descriptor_t, 40);
QUELVORA_CLAP_SIZE (clap_preset_discovery_provider_t, 48);
QUELVORA_CLAP_SIZE (clap_preset_discovery_indexer_t, 88);
QUELVORA_CLAP_SIZE (clap_preset_discovery_filetype_t, 24);
/* Two 4-byte fields are each followed by a pointer, so each takes 8 bytes with its padding: 4 * 8
   = 32. */
QUELVORA_CLAP_SIZE (clap_preset_discovery_location_t, 32);
/* The data pointer and ten callbacks, 11 * 8 = 88. */
QUELVORA_CLAP_SIZE (clap_preset_discovery_metadata_receiver_t, 88);
QUELVORA_CLAP_SIZE (clap_universal_plugin_id_t, 16);

#ifdef __cplusplus
}
#endif

#endif
