constexpr int BUFFER = 0xF1;  // tests are not looked at
