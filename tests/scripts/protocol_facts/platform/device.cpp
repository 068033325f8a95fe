constexpr int BUFFER = 0xF1;  // the platform is not looked at
