// SPDX-License-Identifier: GPL-3.0-or-later
// sigrok sessions and libsigrok's input formats.
#include "sigrok_files.h"

#ifdef FENK_HAVE_SIGROK

#include <libsigrok/libsigrok.h>
#include <sys/time.h>
#include <zip.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "bounded_input.h"
#include "state/number_text.h"

namespace fenk::convert {

namespace {

// libsigrok's errors and warnings, on standard error under the tool's name.
int logToStandardError(void*, int level, const char* format, va_list args) {
  // libsigrok's levels grow with detail, so anything above SR_LOG_WARN (info, debug, spew) is
  // dropped, and errors and warnings pass.
  if (level > SR_LOG_WARN) return SR_OK;
  // A message longer than 1023 characters is cut by vsnprintf, which still ends it with a null.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  std::fprintf(stderr, "fenk-convert: libsigrok: %s\n", text);
  return SR_OK;
}

// Ties libsigrok's start and exit to a scope. Declared first in a function, it is destroyed last,
// after the function body has released its sessions, inputs and outputs. Callers must test get()
// for null before using it.
class Context {
 public:
  Context() {
    // Set before sr_init so that messages from the start itself already go through the callback.
    sr_log_callback_set(logToStandardError, nullptr);
    // Null marks a failed start; the destructor then skips sr_exit.
    if (sr_init(&ctx_) != SR_OK) ctx_ = nullptr;
  }
  ~Context() {
    if (ctx_) sr_exit(ctx_);
  }
  // A copy would call sr_exit twice on one context.
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  sr_context* get() const { return ctx_; }

 private:
  sr_context* ctx_ = nullptr;
};

// Sends one packet to the output module and gives back libsigrok's result code. Text the module
// hands back is dropped, since the session goes to the file named when the output was made, but
// the string belongs to the caller and must be freed.
int send(const sr_output* out, std::uint16_t type, const void* payload) {
  sr_datafeed_packet packet{type, payload};
  GString* text = nullptr;
  const int r = sr_output_send(out, &packet, &text);
  if (text) g_string_free(text, TRUE);
  return r;
}

// Takes the channel's index from 0, while the member's number counts from 1: index 0 gives
// "fenk-1.dsc". Writing and reading both go through here, so the names agree.
std::string memberName(std::size_t channel) {
  return "fenk-" + std::to_string(channel + 1) + ".dsc";
}

// Adds the fenk members to the archive libsigrok wrote.
bool addFenkMembers(const std::string& path, const std::vector<const Pair*>& pairs,
                    std::string& error) {
  int code = 0;
  // Without ZIP_CREATE the open fails when no archive is there, so this step cannot make a new one
  // holding only fenk's members.
  zip_t* archive = zip_open(path.c_str(), 0, &code);
  if (!archive) {
    error = "libzip cannot open the session to add fenk's settings (error " + std::to_string(code) +
            ")";
    return false;
  }
  // All texts are built before the first is handed to libzip. The sources only point into these
  // strings, which therefore must neither move nor end before zip_close has read them.
  std::vector<std::string> texts;
  for (const Pair* p : pairs) texts.push_back(files::descriptionFileText(*p));
  for (std::size_t c = 0; c < texts.size(); ++c) {
    // The last argument 0 leaves the buffer with `texts`; libzip does not free it.
    zip_source_t* source = zip_source_buffer(archive, texts[c].data(), texts[c].size(), 0);
    // A successful zip_file_add takes over the source, so only a failed one leaves it to be freed
    // here. ZIP_FL_OVERWRITE replaces a member that already has the name.
    if (!source || zip_file_add(archive, memberName(c).c_str(), source, ZIP_FL_OVERWRITE) < 0) {
      if (source) zip_source_free(source);
      error = std::string("libzip: ") + zip_strerror(archive);
      // Drops the pending additions and leaves the archive on disk as it was.
      zip_discard(archive);
      return false;
    }
  }
  // The members are read and written only now, so a full disk or the like shows up here. After a
  // failure the handle is still open and has to be discarded.
  if (zip_close(archive) < 0) {
    error = std::string("libzip: ") + zip_strerror(archive);
    zip_discard(archive);
    return false;
  }
  return true;
}

// Gives nullopt when the archive does not open, has no such member, or the member reads short. An
// empty member gives an empty string, so callers can tell the two apart.
std::optional<std::string> readMember(const std::string& path, const std::string& name) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive) return std::nullopt;
  std::optional<std::string> text;
  zip_stat_t st;
  zip_stat_init(&st);
  // The size sets the buffer's length below, so a member whose size libzip does not know is passed
  // by.
  if (zip_stat(archive, name.c_str(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
    if (zip_file_t* f = zip_fopen(archive, name.c_str(), 0)) {
      // One byte past the bound tells a longer member.
      const zip_uint64_t want = std::min<zip_uint64_t>(st.size, kMaxDescriptionFileBytes + 1);
      std::string bytes(static_cast<std::size_t>(want), '\0');
      // Only a full read counts; a damaged member that ends early leaves `text` empty of a value.
      if (zip_fread(f, bytes.data(), want) == static_cast<zip_int64_t>(want))
        text = std::move(bytes);
      zip_fclose(f);
    }
  }
  // Nothing was changed, so discarding simply closes the archive.
  zip_discard(archive);
  return text;
}

// What the data feed collects: the wanted channel's values, of the part wanted, and
// the rate.
struct Feed {
  // Set before the first packet arrives; chooseChannel reads it without a test.
  const InputChoices* choices = nullptr;
  // Null when an input module feeds the data; the reading loop in readSigrok then watches done()
  // itself.
  sr_session* session = nullptr;  // stopped once the part is complete
  bool chosen = false;            // the channel was looked for, at the first data
  std::size_t analogChannels = 0, logicChannels = 0;
  const sr_channel* channel = nullptr;  // only while the session runs
  bool logic = false;
  std::size_t analogNumber = 0;  // of an analog channel, among them, from 1
  int logicIndex = 0;            // the channel's bit in a logic sample
  std::string channelName;
  std::vector<double> values;
  // Has to be known before the first data packet for a part given in time, because the taker is
  // built from it then.
  std::optional<double> rate_hz;
  // Empty until chooseChannel has found a channel without an error.
  std::optional<PartTaker> taker;
  std::string error;

  // True after a failure as well as after a complete part, so both end the reading in the same
  // way.
  bool done() const { return !error.empty() || (taker && taker->stopped()); }
};

// Finds the wanted channel among the device's enabled ones: by name, of either kind;
// by number among the analog channels, or among the logic ones when it has no analog
// one; without a choice, the first analog channel, else the first logic one.
void chooseChannel(Feed& feed, const sr_dev_inst* sdi) {
  // Set before the search, so a failed search is not repeated and readSigrok can tell "no such
  // channel" from "no samples at all".
  feed.chosen = true;
  std::vector<const sr_channel*> analog, logic;
  for (GSList* item = sr_dev_inst_channels_get(sdi); item; item = item->next) {
    const auto* ch = static_cast<const sr_channel*>(item->data);
    // Disabled channels count neither in the totals nor in the numbering.
    if (!ch->enabled) continue;
    if (ch->type == SR_CHANNEL_ANALOG) analog.push_back(ch);
    if (ch->type == SR_CHANNEL_LOGIC) logic.push_back(ch);
  }
  feed.analogChannels = analog.size();
  feed.logicChannels = logic.size();
  const auto& wanted = feed.choices->channel;
  // A choice with an empty name is a choice by number.
  if (wanted && !wanted->name.empty()) {
    const auto named = [&](bool anyCase) -> const sr_channel* {
      for (const auto* list : {&analog, &logic})
        for (const sr_channel* ch : *list)
          if (ch->name && (anyCase ? g_ascii_strcasecmp(ch->name, wanted->name.c_str()) == 0
                                   : wanted->name == ch->name))
            return ch;
      return nullptr;
    };
    // An exact match goes first, so with channels "a0" and "A0" each can be reached; only then
    // does case stop mattering. Within a pass, analog channels come before logic ones.
    feed.channel = named(false);
    if (!feed.channel) feed.channel = named(true);
    if (!feed.channel) feed.error = "it holds no channel named \"" + wanted->name + "\"";
  } else {
    const std::vector<const sr_channel*>& kind = analog.empty() ? logic : analog;
    // Numbers count from 1, so the choice must be at least 1 for the index number - 1 below. With
    // 2 channels, 2 takes kind[1] and 3 is refused.
    const std::size_t number = wanted ? wanted->number : 1;
    if (kind.empty()) {
      feed.error = "it holds no analog or logic channel";
    } else if (number > kind.size()) {
      feed.error = "it holds " + std::to_string(kind.size()) +
                   (analog.empty() ? " logic channels (and no analog one)" : " analog channels") +
                   ", no channel " + std::to_string(number);
    } else {
      feed.channel = kind[number - 1];
    }
  }
  if (!feed.channel) return;
  feed.logic = feed.channel->type == SR_CHANNEL_LOGIC;
  // The position among the enabled analog channels, from 1. For a logic channel the search runs to
  // the end and the number means nothing; readSigrok uses it only for analog ones.
  feed.analogNumber = static_cast<std::size_t>(
      std::find(analog.begin(), analog.end(), feed.channel) - analog.begin() + 1);
  feed.logicIndex = feed.channel->index;
  // Copied because the channel itself goes with the session, while the name is still needed for
  // messages and the result.
  feed.channelName = feed.channel->name ? feed.channel->name : "";
  // Start and length in time can be turned into sample counts only with a rate. The error makes
  // done() true, so onPacket does not go on to the missing taker.
  if (feed.choices->part.timed() && !feed.rate_hz) {
    feed.error = "it has no sample rate: --start and --length need one";
    return;
  }
  feed.taker.emplace(feed.choices->part, feed.rate_hz);
}

// Takes the next `count` values of the channel, value k given by `valueAt(k)`.
template <class ValueAt>
void takeValues(Feed& feed, std::size_t count, ValueAt valueAt) {
  // Values before the part are passed over in one step instead of one by one. With 1000 still to
  // pass and a packet of 300, k is 300 and the loop does not run; the next packets use up the
  // other 700.
  std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(feed.taker->before(), count));
  feed.taker->passOver(k);
  for (; k < count; ++k) {
    const PartTaker::Verdict v = feed.taker->next();
    if (v == PartTaker::Verdict::Stop) break;
    // A verdict that is neither Stop nor Take drops the value and goes on. valueAt runs only for
    // values that are kept.
    if (v == PartTaker::Verdict::Take) feed.values.push_back(valueAt(k));
  }
}

// libsigrok calls this for each packet, with the Feed as `data`. Rates are noted from metadata,
// the first analog or logic packet chooses the channel, and later ones add its values until
// done().
void onPacket(const sr_dev_inst* sdi, const sr_datafeed_packet* packet, void* data) {
  Feed& feed = *static_cast<Feed*>(data);
  if (packet->type == SR_DF_META) {
    const auto* meta = static_cast<const sr_datafeed_meta*>(packet->payload);
    for (GSList* item = meta->config; item; item = item->next) {
      const auto* c = static_cast<const sr_config*>(item->data);
      if (c->key == SR_CONF_SAMPLERATE)
        feed.rate_hz = static_cast<double>(g_variant_get_uint64(c->data));
    }
    return;
  }
  if ((packet->type != SR_DF_ANALOG && packet->type != SR_DF_LOGIC) || feed.done()) return;
  if (!feed.chosen) chooseChannel(feed, sdi);
  // Past this line the channel is set and there is no error, which means the taker exists; the
  // code below relies on that.
  if (feed.done() || !feed.channel) return;
  if (packet->type == SR_DF_LOGIC && feed.logic) {
    const auto* logic = static_cast<const sr_datafeed_logic*>(packet->payload);
    // A logic sample is unitsize bytes with eight channels in each, lowest bit first. Index 10 is
    // bit 2 of byte 1; with a unitsize of 2, its value in sample 3 is in byte 3 * 2 + 1 = 7.
    const std::size_t byte = static_cast<std::size_t>(feed.logicIndex) / 8;
    // Guards the division by unitsize and keeps the byte inside the sample.
    if (logic->unitsize == 0 || byte >= logic->unitsize) return;
    const auto* bytes = static_cast<const std::uint8_t*>(logic->data);
    const int bit = feed.logicIndex % 8;
    takeValues(feed, static_cast<std::size_t>(logic->length / logic->unitsize), [&](std::size_t k) {
      return ((bytes[k * logic->unitsize + byte] >> bit) & 1) ? 255.0 : 0.0;
    });
  } else if (packet->type == SR_DF_ANALOG && !feed.logic) {
    const auto* analog = static_cast<const sr_datafeed_analog*>(packet->payload);
    // An analog packet may carry several channels or not the wanted one; this is the channel's
    // place in this packet, which can differ from its place in the device.
    const gint at = g_slist_index(analog->meaning->channels, feed.channel);
    if (at < 0 || analog->num_samples == 0) return;
    const guint channels = g_slist_length(analog->meaning->channels);
    // A packet wholly before the part is counted without converting it, which saves the work on a
    // late start in a long file.
    if (feed.taker->before() >= analog->num_samples) {
      feed.taker->passOver(analog->num_samples);
      return;
    }
    // The multiplication is done in size_t so that samples times channels does not wrap at 32
    // bits.
    std::vector<float> values(std::size_t{analog->num_samples} * channels);
    const int r = sr_analog_to_float(analog, values.data());
    if (r != SR_OK) {
      feed.error = std::string("libsigrok cannot convert its values: ") + sr_strerror(r);
      return;
    }
    // Converted values are interleaved by sample: with 2 channels and the wanted one at place 1,
    // sample 3 is values[3 * 2 + 1], the eighth value.
    takeValues(feed, analog->num_samples, [&](std::size_t k) {
      return static_cast<double>(values[k * channels + static_cast<std::size_t>(at)]);
    });
  }
  // A session stops reading its members once the part is complete.
  if (feed.done() && feed.session) sr_session_stop(feed.session);
}

// The rate a session file's device reports.
std::optional<double> sessionFileRate(sr_session* session) {
  // The first device that reports a rate decides. Without one the result is empty, and a rate can
  // still come from a metadata packet.
  GSList* devices = nullptr;
  std::optional<double> rate;
  if (sr_session_dev_list(session, &devices) != SR_OK) return rate;
  for (GSList* item = devices; item && !rate; item = item->next) {
    auto* sdi = static_cast<sr_dev_inst*>(item->data);
    GVariant* value = nullptr;
    if (sr_config_get(sr_dev_inst_driver_get(sdi), sdi, nullptr, SR_CONF_SAMPLERATE, &value) ==
            SR_OK &&
        value) {
      rate = static_cast<double>(g_variant_get_uint64(value));
      // sr_config_get hands over a reference, so it is given back once the number is out.
      g_variant_unref(value);
    }
  }
  // Frees only the list's nodes; the devices still belong to the session.
  g_slist_free(devices);
  return rate;
}

// The value text of an input option as the variant type of its default.
GVariant* optionValue(const sr_option* option, const std::string& text) {
  // An option without a default is taken as text. The result is null when the text does not fit
  // the type, which inputOfFormat reports as a bad value.
  const GVariantType* type = option->def ? g_variant_get_type(option->def) : G_VARIANT_TYPE_STRING;
  char* end = nullptr;
  if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING)) return g_variant_new_string(text.c_str());
  if (g_variant_type_equal(type, G_VARIANT_TYPE_BOOLEAN))
    return g_variant_new_boolean(sr_parse_boolstring(text.c_str()));
  if (g_variant_type_equal(type, G_VARIANT_TYPE_UINT64)) {
    std::uint64_t v = 0;
    // Accepts libsigrok's size suffixes, so "48k" is 48000.
    if (sr_parse_sizestring(text.c_str(), &v) != SR_OK) return nullptr;
    return g_variant_new_uint64(v);
  }
  if (g_variant_type_equal(type, G_VARIANT_TYPE_INT32) ||
      g_variant_type_equal(type, G_VARIANT_TYPE_UINT32)) {
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The whole text has to be a number: "12x" stops at the x. Empty text needs its own test,
    // since strtoll then leaves `end` at the terminating null.
    if (text.empty() || *end != '\0') return nullptr;
    return g_variant_type_equal(type, G_VARIANT_TYPE_INT32)
               ? g_variant_new_int32(static_cast<gint32>(v))
               : g_variant_new_uint32(static_cast<guint32>(v));
  }
  if (g_variant_type_equal(type, G_VARIANT_TYPE_DOUBLE)) {
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return nullptr;
    return g_variant_new_double(v);
  }
  // Other types cannot be given as text here, so their options are refused.
  return nullptr;
}

// The input module and its options from "id:key=value:…".
const sr_input* inputOfFormat(const std::string& format, std::string& error) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // unused
  for (std::size_t i = 0; i <= format.size(); ++i)
    if (i == format.size() || format[i] == ':') {
      // The loop goes one step past the last character to close the last piece too, so there is
      // always a parts[0], even for an empty format. "wav:a=1" gives "wav" and "a=1".
      parts.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  const sr_input_module* module = sr_input_find(parts[0].data());
  if (!module) {
    error = "libsigrok has no input format \"" + parts[0] + "\"";
    return nullptr;
  }
  // The table owns its keys and values, hence the g_strdup and g_variant_ref_sink where they go
  // in; destroying it releases both.
  GHashTable* options =
      g_hash_table_new_full(g_str_hash, g_str_equal, g_free, (GDestroyNotify)g_variant_unref);
  const sr_option** known = sr_input_options_get(module);
  for (std::size_t i = 1; i < parts.size() && error.empty(); ++i) {
    // Only the first '=' divides, so a value may hold more of them but no ':'. Without '=' the
    // whole piece is the key and the value is empty.
    const std::size_t eq = parts[i].find('=');
    const std::string key = parts[i].substr(0, eq);
    const std::string text = eq == std::string::npos ? "" : parts[i].substr(eq + 1);
    const sr_option* option = nullptr;
    for (std::size_t k = 0; known && known[k]; ++k)
      if (key == known[k]->id) option = known[k];
    GVariant* value = option ? optionValue(option, text) : nullptr;
    if (!value) {
      error = option ? "\"" + text + "\" is no value of the option " + key
                     : "the input format " + parts[0] + " has no option \"" + key + "\"";
      break;
    }
    g_hash_table_insert(options, g_strdup(key.c_str()), g_variant_ref_sink(value));
  }
  // Freed only after the loop, because `option` points into this list.
  if (known) sr_input_options_free(known);
  const sr_input* in = error.empty() ? sr_input_new(module, options) : nullptr;
  g_hash_table_destroy(options);
  if (!in && error.empty()) error = "libsigrok refuses the options of " + parts[0];
  return in;
}

}  // namespace

bool haveSigrok() {
  return true;
}

std::string sigrokVersion() {
  return std::string("libsigrok ") + sr_package_version_string_get();
}

bool writeSession(const std::string& path, const std::vector<const Pair*>& pairs,
                  std::string& error, std::vector<std::string>& warnings) {
  // Needs at least one pair. The first pair's time stands for all, as a session has a single rate.
  const state::Fixed4 step = pairs.front()->settings.timePerSample;
  bool exact = false;
  // The rate is 1000 over the time in milliseconds: 0.002 ms is exactly 500000 Hz, 0.3 ms is no
  // whole number and brings the warning, and 10000 ms would be 0.1 Hz, which is refused.
  const auto rate = sessionRate(step, exact);
  if (!rate) {
    error = "its time per sample of" + state::fixed4Text(step) +
            " ms is a rate below 1 Hz, which a sigrok session cannot record (CSV can)";
    return false;
  }
  if (!exact)
    warnings.push_back("1000 /" + state::fixed4Text(step) +
                       " ms is no whole number of hertz: the session records " +
                       std::to_string(*rate) + " Hz");
  Context ctx;
  if (!ctx.get()) {
    error = "libsigrok does not start";
    return false;
  }
  // libsigrok offers no way to free a user device instance; it lives to the end of the run.
  sr_dev_inst* device = sr_dev_inst_user_new("fenk", "FENK", FENK_VERSION);
  // Channels are added in the pairs' order, which lets the sending loop find pair c's channel as
  // the c-th of the device's list.
  for (std::size_t c = 0; c < pairs.size(); ++c)
    sr_dev_inst_channel_add(device, static_cast<int>(c), SR_CHANNEL_ANALOG,
                            ("CH" + std::to_string(c + 1)).c_str());
  const sr_output_module* module = sr_output_find(const_cast<char*>("srzip"));
  const sr_output* out = module ? sr_output_new(module, nullptr, device, path.c_str()) : nullptr;
  if (!out) {
    error = "libsigrok's srzip output does not start";
    return false;
  }

  sr_datafeed_header header{};
  header.feed_version = 1;
  gettimeofday(&header.starttime, nullptr);
  // The new variant's reference is floating; sinking it makes it ours until the unref after the
  // last packet.
  sr_config samplerate{SR_CONF_SAMPLERATE, g_variant_ref_sink(g_variant_new_uint64(*rate))};
  sr_datafeed_meta meta{g_slist_append(nullptr, &samplerate)};
  // The order matters to the output: header first, then the rate, then the samples, then the end.
  // `r` keeps the first failure, and nothing more is sent after it.
  int r = send(out, SR_DF_HEADER, &header);
  if (r == SR_OK) r = send(out, SR_DF_META, &meta);

  GSList* channels = sr_dev_inst_channels_get(device);
  for (std::size_t c = 0; c < pairs.size() && r == SR_OK; ++c) {
    const Pair& p = *pairs[c];
    std::vector<float> volts(p.samples.size());
    for (std::size_t k = 0; k < volts.size(); ++k)
      volts[k] = static_cast<float>(sampleVolts(p.samples[k], p.settings.fullScaleVolts));
    // Describes the floats exactly as they lie in memory, including the host's byte order, so no
    // conversion is needed before sending.
    sr_analog_encoding encoding{};
    encoding.unitsize = sizeof(float);
    encoding.is_signed = TRUE;
    encoding.is_float = TRUE;
    encoding.is_bigendian = G_BYTE_ORDER == G_BIG_ENDIAN;
    encoding.digits = 8;
    encoding.is_digits_decimal = TRUE;
    // Scale 1/1 and offset 0/1 mean the values are volts as they stand.
    encoding.scale = {1, 1};
    encoding.offset = {0, 1};
    sr_analog_meaning meaning{};
    meaning.mq = SR_MQ_VOLTAGE;
    meaning.unit = SR_UNIT_VOLT;
    meaning.mqflags = static_cast<sr_mqflag>(0);
    // Names just this pair's channel, so each packet holds one channel's whole record. The list's
    // node is ours and is freed after sending.
    meaning.channels = g_slist_append(nullptr, g_slist_nth_data(channels, static_cast<guint>(c)));
    // Three decimals of a volt are what the samples resolve (fenk's smallest full scale
    // is 1 V in 256 steps).
    sr_analog_spec precision{3};
    // The samples, their encoding, their meaning and their precision, in the record's order.
    sr_datafeed_analog analog{volts.data(), static_cast<std::uint32_t>(volts.size()), &encoding,
                              &meaning, &precision};
    r = send(out, SR_DF_ANALOG, &analog);
    g_slist_free(meaning.channels);
  }
  if (r == SR_OK) r = send(out, SR_DF_END, nullptr);
  // Only the node is freed; the config it points to is on the stack.
  g_slist_free(meta.config);
  g_variant_unref(samplerate.data);
  // Done on failure as well, and before addFenkMembers, so that libsigrok is finished with the
  // archive when libzip opens it.
  sr_output_free(out);
  if (r != SR_OK) {
    error = std::string("libsigrok cannot write the session: ") + sr_strerror(r);
    return false;
  }
  return addFenkMembers(path, pairs, error);
}

std::optional<SigrokChannel> readSigrok(const std::string& path, bool session,
                                        const std::string& format, const InputChoices& choices,
                                        std::string& error, std::vector<std::string>& warnings) {
  Context ctx;
  if (!ctx.get()) {
    error = "libsigrok does not start";
    return std::nullopt;
  }
  // The callbacks get a pointer to this object, so it must outlive the session's run.
  Feed feed;
  feed.choices = &choices;
  sr_session* run = nullptr;
  if (session) {
    const int r = sr_session_load(ctx.get(), path.c_str(), &run);
    if (r != SR_OK) {
      error = std::string("no sigrok session: ") + sr_strerror(r);
      return std::nullopt;
    }
    // Asked before the run so that the rate is there when the first samples choose the channel.
    feed.rate_hz = sessionFileRate(run);
    feed.session = run;
    sr_session_datafeed_callback_add(run, onPacket, &feed);
    // sr_session_run returns once the session has ended; onPacket is called from inside it, and
    // may end it early.
    if (sr_session_start(run) == SR_OK) sr_session_run(run);
    sr_session_stop(run);
  } else {
    const sr_input* in = nullptr;
    if (!format.empty()) {
      in = inputOfFormat(format, error);
    } else if (sr_input_scan_file(path.c_str(), &in) != SR_OK || !in) {
      error = "libsigrok knows no format of this file (name one with --input-format)";
    }
    if (!in) return std::nullopt;
    sr_session_new(ctx.get(), &run);
    sr_session_datafeed_callback_add(run, onPacket, &feed);
    std::ifstream file(path, std::ios::binary);
    // A failed open skips the loop and the end call but still reaches the releases below.
    if (!file) error = std::string("cannot read it: ") + std::strerror(errno);
    GString* chunk = g_string_sized_new(1 << 16);
    bool added = false;
    std::vector<char> bytes(1 << 16);
    // The file goes to the input module piece by piece until the part is complete.
    while (file && error.empty() && !feed.done()) {
      file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      const auto n = static_cast<gssize>(file.gcount());
      // A file whose length is a multiple of 65536 ends with a read of nothing. A last short
      // piece, by contrast, is still sent, and the loop ends afterwards.
      if (n <= 0) break;
      g_string_truncate(chunk, 0);
      g_string_append_len(chunk, bytes.data(), n);
      const int r = sr_input_send(in, chunk);
      if (r != SR_OK) {
        error = std::string("libsigrok cannot read it: ") + sr_strerror(r);
        break;
      }
      // The device is null until the module has read enough to describe the file. It joins the
      // session once, which is what brings its packets to onPacket.
      sr_dev_inst* sdi = sr_input_dev_inst_get(in);
      if (!added && sdi) {
        sr_session_dev_add(run, sdi);
        added = true;
      }
    }
    // Lets the module send what it still holds back, which may be the first samples of a short
    // file. Not needed once the part is complete.
    if (error.empty() && !feed.done()) sr_input_end(in);
    g_string_free(chunk, TRUE);
    sr_input_free(in);
  }
  // From here on feed.channel no longer points to anything valid; only the copied fields are used.
  sr_session_destroy(run);
  // An error from reading the file goes before one from the feed.
  if (error.empty()) error = feed.error;
  if (!error.empty()) return std::nullopt;
  // No packet of samples came. Past this test, a chosen channel without an error means the taker
  // is set.
  if (!feed.chosen) {
    error = "it holds no samples";
    return std::nullopt;
  }
  if (!feed.taker->finish(path, error, warnings)) {
    // Compared with the taker's own wording, so the two texts must stay the same for the channel's
    // name to get into the message.
    if (error == "it holds no values")
      error = "its channel " + feed.channelName + " holds no samples";
    return std::nullopt;
  }
  SigrokChannel channel;
  channel.name = feed.channelName;
  channel.analog.values = std::move(feed.values);
  channel.analog.rate_hz = feed.rate_hz;
  channel.analog.logic = feed.logic;
  channel.analog.counts = feed.logic;
  // Two analog and eight logic channels give 2 here and 8 in logicBeside; eight logic channels
  // alone give 8 and 0.
  channel.analog.channels = feed.analogChannels > 0 ? feed.analogChannels : feed.logicChannels;
  channel.analog.logicBeside = feed.analogChannels > 0 ? feed.logicChannels : 0;
  channel.analog.channelName = feed.channelName;
  // Only analog channels have a fenk member. For other sessions the member is missing and fenkDsc
  // stays empty, which is no error.
  if (session && !feed.logic) {
    // The fenk member of the analog channel taken: fenk-n.dsc for the n-th.
    channel.fenkDsc = readMember(path, memberName(feed.analogNumber - 1));
  }
  return channel;
}

}  // namespace fenk::convert

#else  // no libsigrok

namespace fenk::convert {

namespace {
// Shared by both calls below, so that callers get an ordinary error and need no build switch of
// their own.
const char* const kNone = "this fenk-convert was built without libsigrok";
}

bool haveSigrok() {
  return false;
}

std::string sigrokVersion() {
  return "built without libsigrok: no sigrok sessions, no formats of libsigrok";
}

bool writeSession(const std::string&, const std::vector<const Pair*>&, std::string& error,
                  std::vector<std::string>&) {
  error = kNone;
  return false;
}

std::optional<SigrokChannel> readSigrok(const std::string&, bool, const std::string&,
                                        const InputChoices&, std::string& error,
                                        std::vector<std::string>&) {
  error = kNone;
  return std::nullopt;
}

}  // namespace fenk::convert

#endif
