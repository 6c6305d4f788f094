// Replaced by the archive access code.
