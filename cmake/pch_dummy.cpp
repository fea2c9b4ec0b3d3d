// Anchor for targets that only carry a precompiled header.
