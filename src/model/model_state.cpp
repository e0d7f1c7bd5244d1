/*
 * Assigns a fresh state in place, so references into model_state stay valid, then restores the
 * level pointers and load flags.
 */
#include "model/model_state.h"

ModelState model_state;

void reset_model_state() {
    const LevelStore kept = model_state.level_store;
    model_state = {};
    model_state.level_store.levels = kept.levels;
    model_state.level_store.load_flags = kept.load_flags;
}
