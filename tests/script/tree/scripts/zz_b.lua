return { a = require("zz_a") }
