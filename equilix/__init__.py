"""equilix: complex chemical equilibria by Gibbs-energy minimisation."""
