-- version:2003A
dviPort = 9100
