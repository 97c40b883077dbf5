// Linked with every object of one layer and nothing above it: a call from
// the layer into a higher one is then an undefined symbol.
int main() {
    return 0;
}
