#pragma once

void connectProgramServices();
