-- Starts a require cycle: aa_root -> zz_a -> zz_b -> zz_a.
return require("zz_a")
