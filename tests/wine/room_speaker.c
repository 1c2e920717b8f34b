/* A speaker in the virtual room: what reaches the microphone from one output. Its sound arrives
 * after a delay, at a gain, with an echo that may be louder than the direct sound, on a clock
 * that may run fast or slow: from the first sound on, the delay shrinks by the drift times the
 * time since (+100 ppm: 0.1 ms less every second), read between samples by linear interpolation.
 * Mono, for module-ladspa-sink; room.sh builds it with the C compiler the tests build with.
 *   controls, in port order: delay (s), gain, drift (ppm), echo after the direct sound (s),
 *   echo gain */

#include <ladspa.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

enum { port_input, port_output, port_delay, port_gain, port_drift, port_echo_delay, port_echo_gain,
       port_count };

#define max_seconds 8.5 /* the longest delay plus echo that the buffer holds */

typedef struct {
    LADSPA_Data* ports[port_count];
    float* history; /* the input, a ring of `size` samples */
    unsigned long size;
    unsigned long long written; /* samples taken in since activation */
    long long first_sound;      /* the sample where the first sound came in; -1 before */
    double rate;
} Speaker;

static LADSPA_Handle instantiate(const LADSPA_Descriptor* descriptor, unsigned long rate) {
    (void)descriptor;
    Speaker* speaker = calloc(1, sizeof *speaker);
    if (speaker == NULL) {
        return NULL;
    }
    speaker->rate = (double)rate;
    speaker->size = (unsigned long)(max_seconds * (double)rate) + 4;
    speaker->history = calloc(speaker->size, sizeof *speaker->history);
    if (speaker->history == NULL) {
        free(speaker);
        return NULL;
    }
    speaker->first_sound = -1;
    return speaker;
}

static void connect_port(LADSPA_Handle handle, unsigned long port, LADSPA_Data* data) {
    ((Speaker*)handle)->ports[port] = data;
}

static void activate(LADSPA_Handle handle) {
    Speaker* speaker = handle;
    memset(speaker->history, 0, speaker->size * sizeof *speaker->history);
    speaker->written = 0;
    speaker->first_sound = -1;
}

/* The input `back` samples before the newest one, between samples by linear interpolation;
 * silence before the first sample and beyond the buffer. */
static double input_before(const Speaker* speaker, double back) {
    if (back < 0) {
        back = 0;
    }
    const double whole = floor(back);
    const double fraction = back - whole;
    const unsigned long long steps = (unsigned long long)whole;
    if (steps + 1 >= speaker->size || steps >= speaker->written) {
        return 0;
    }
    const unsigned long long newest = speaker->written - 1;
    const float later = speaker->history[(newest - steps) % speaker->size];
    const float earlier =
        steps + 1 <= newest ? speaker->history[(newest - steps - 1) % speaker->size] : 0.0f;
    return (1.0 - fraction) * later + fraction * earlier;
}

static void run(LADSPA_Handle handle, unsigned long count) {
    Speaker* speaker = handle;
    const double delay = *speaker->ports[port_delay];
    const double gain = *speaker->ports[port_gain];
    const double drift = *speaker->ports[port_drift] * 1e-6;
    const double echo_delay = *speaker->ports[port_echo_delay];
    const double echo_gain = *speaker->ports[port_echo_gain];
    const LADSPA_Data* input = speaker->ports[port_input];
    LADSPA_Data* output = speaker->ports[port_output];
    for (unsigned long i = 0; i < count; ++i) {
        const float sample = input[i];
        if (speaker->first_sound < 0 && fabsf(sample) > 1e-6f) {
            speaker->first_sound = (long long)speaker->written;
        }
        speaker->history[speaker->written % speaker->size] = sample;
        ++speaker->written;
        const double elapsed =
            speaker->first_sound < 0
                ? 0
                : (double)((long long)speaker->written - 1 - speaker->first_sound) / speaker->rate;
        double now_delay = delay - drift * elapsed;
        if (now_delay < 0) {
            now_delay = 0;
        }
        double value = gain * input_before(speaker, now_delay * speaker->rate);
        if (echo_gain != 0) {
            value += echo_gain * input_before(speaker, (now_delay + echo_delay) * speaker->rate);
        }
        output[i] = (LADSPA_Data)value;
    }
}

static void cleanup(LADSPA_Handle handle) {
    Speaker* speaker = handle;
    free(speaker->history);
    free(speaker);
}

static const char* const port_names[port_count] = {
    "Input", "Output", "Delay (s)", "Gain", "Drift (ppm)", "Echo delay (s)", "Echo gain"};
static const LADSPA_PortDescriptor port_kinds[port_count] = {
    LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,   LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
    LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL};
static const LADSPA_PortRangeHint port_ranges[port_count] = {
    {0, 0, 0},
    {0, 0, 0},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE, 0, 4},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE, 0, 4},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE, -5000, 5000},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE, 0, 4},
    {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE, 0, 4}};

static const LADSPA_Descriptor descriptor = {
    .UniqueID = 4151,
    .Label = "room_speaker",
    .Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE,
    .Name = "Talvor virtual room speaker",
    .Maker = "Talvor",
    .Copyright = "None",
    .PortCount = port_count,
    .PortDescriptors = port_kinds,
    .PortNames = port_names,
    .PortRangeHints = port_ranges,
    .instantiate = instantiate,
    .connect_port = connect_port,
    .activate = activate,
    .run = run,
    .cleanup = cleanup,
};

const LADSPA_Descriptor* ladspa_descriptor(unsigned long index) {
    return index == 0 ? &descriptor : NULL;
}
