// Sound: WAV data to sound objects, and playing them through the audio device.
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/value.h"

// The sound object that WAV bytes describe, or false when they are not playable WAV data.
bool wav_read(const uint8_t* data, size_t n, Value* out);

// Starts playing a sound object's samples (its data binary from the index, with its rate,
// channels and bits) and returns at once; a new sound replaces the one playing. Without an
// audio library or device nothing is heard and nothing is raised.
void sound_play(const Value& sound);
// Stops whatever is playing.
void sound_stop();

// insert of v into t when t is a port object: v (a sound object, or WAV bytes read as one)
// gives the port its data and its playing time in milliseconds, and starts playing.
// Answers false when t is not a port.
bool sound_port_insert(const Value& t, const Value& v, Value* out);
