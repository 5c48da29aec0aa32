void KelmirSmoke() {}
