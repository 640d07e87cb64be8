// JXZARDEK's record for the shell, its flow record, demo recorder and preferences.
#include <cstring>

#include "games/jxzardek/zardek.h"
#include "games/jxzardek/zardek_rules.h"
#include "games/jxzardek/zardek_world.h"
#include "platform/mem/jx_mem.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"

namespace zardek {

// Nonzero makes draw_frame lay the scrolling sky over each picture; zero has it drawn into the
// resized background just once, when that is marked changed. A switch at run time therefore has to
// remake the background, as option_enter does.
int32_t textured_sky = 1;
// Shared by address: the preference table and the shell's record both point here, so a toggle in
// option_enter reaches both without a copy to keep in step.
int32_t antialiasing = 0;
jxframe::Flow flow;
jxframe::DemoRecorder demo{twshell::DEMO_SIZES, twshell::DEMO_SERVICES};

namespace {

// The order is the numbering: sample numbers count from 1 in this list, so the death sound 10 is
// playerdi.wav, the wing beat 16 is wings.wav and the footstep 18 is walking.wav. Inserting or
// moving an entry shifts the sounds behind it unless the sample constants change too.
const char* const kEffects[] = {
    "snd\\gamestar.wav", "snd\\winlevel.wav", "snd\\esckey.wav",  "snd\\menenter.wav", "snd\\menchang.wav",
    "snd\\gameover.wav", "snd\\hsletter.wav", "snd\\hsname.wav",  "snd\\extralif.wav", "snd\\playerdi.wav",
    "snd\\eatkey.wav",   "snd\\eatgem.wav",   "snd\\hitenemy.wav", "snd\\burenemy.wav", "snd\\fire.wav",
    "snd\\wings.wav",    "snd\\stopping.wav", "snd\\walking.wav",
};

// These names are the keys written under [Preferences] in JXZARDEK.INI, in this order; the flow
// run test compares that text exactly.
const jxframe::Preference kPreferences[] = {
    {"Textured_Sky", &textured_sky, 1, 1, 0, 1},
    {"Antialiasing", &antialiasing, 0, 0, 0, 1},
};

// The arrows hold a strength that fades by 4 a tick.
const uint8_t kDecayedKeys[] = {OS_SCAN_RIGHT, OS_SCAN_LEFT, OS_SCAN_UP, OS_SCAN_DOWN};

// The player's invulnerability switch (Ctrl+Shift+I).
void toggle_invulnerable() { zk.invulnerable = !zk.invulnerable; }

// Designated initializers must follow the order in which the struct declares its fields. A hook
// left at nullptr marks a step this game adds nothing to. The state and effects hashes stay
// separate so that a replay can be compared on the state hash alone.
const twshell::Game kGame = {
    .frame =
        {
            .resource = "JXZARDEK",
            .profile = JX_PROFILE_TILEWORLD,
            .pending_cap = twshell::PENDING_CAP,
            .first_heap = twshell::FIRST_HEAP,
            .resolutions = twshell::RESOLUTIONS,
            .design_width = 320,
            .design_height = 200,
            .keep_aspect = 0,
            .opengl = 0,
            .effect_files = kEffects,
            .effect_count = int32_t(sizeof kEffects / sizeof kEffects[0]),
            .preferences = kPreferences,
            .preference_count = int32_t(sizeof kPreferences / sizeof kPreferences[0]),
            .window_keys = twshell::WINDOW_KEYS,
            .window_key_count = twshell::WINDOW_KEY_COUNT,
            .decaying_keys = kDecayedKeys,
            .decaying_count = int32_t(sizeof kDecayedKeys),
            .one_shot_keys = twshell::ONE_SHOT_KEYS,
            .one_shot_count = twshell::ONE_SHOT_COUNT,
            // Buttons 1 and 3 fire (Space), 2 and 4 are Enter: the player's
            // default keys for buttons 3 and 4 are Space and Enter themselves.
            .button_keys = {OS_SCAN_SPACE, OS_SCAN_ENTER, OS_SCAN_SPACE, OS_SCAN_ENTER},
            .button_keys_in_menu = {OS_SCAN_SPACE, OS_SCAN_ENTER, OS_SCAN_SPACE, OS_SCAN_ENTER},
            .seed_from_ticks = true,
            .hooks = &twshell::HOOKS,
            .engine = &twshell::ENGINE,
            .flow = &flow,
            .setup_player = nullptr,
            .state_hash = state_hash,
            .effects_hash = spawn_hash,
        },
    .demo = &demo,
    .antialiasing = &antialiasing,
    .init_game = init_game,
    .game_shutdown = game_shutdown,
    .update_game = update_game,
    .draw_frame = draw_frame,
    .draw_level_view = draw_level_view,
    .key_down = nullptr,
    .toggle_invulnerable = toggle_invulnerable,
    .samples = {SAMPLE_ESCAPE, SAMPLE_MENU_ENTER, SAMPLE_MENU_CHANGE, SAMPLE_GAME_OVER, SAMPLE_LETTER, SAMPLE_NAME},
    .playback_keeps_lives = false,
    .new_game_tick = true,
    .start_level = flow_start_level,
    .restart_life = flow_restart_life,
    .load_level_files = flow_load_level_files,
    .unload_level_files = unload_level_files,
    .new_game = nullptr,
    .menu_changed = nullptr,
    .play_texts = play_texts,
    .end_texts = end_texts,
    .late_texts = extra_life_text,
    .option_message = option_message,
    .option_enter = option_enter,
};

}  // namespace

// Returns a reference to a constant with static lifetime, so the shell may keep its address; a
// caller wanting other hooks copies the record first, as the whole-game test does.
const twshell::Game& game() { return kGame; }

// Draws the background alone, without draw_frame's sky step, so a pending flat sky is left for the
// next draw_frame.
void draw_level_view() { draw_background(zk.camera_x, zk.background_height); }

}  // namespace zardek
